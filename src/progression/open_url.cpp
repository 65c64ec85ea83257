/*
 * Hands the configured url, unchanged, to the platform's address opener each time Open is called.
 */
#include "progression/open_url.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"

namespace vorsilt {

void OpenURL::Open() { world().services().addressOpener().openUrl(url); }

void OpenURL::reflect(engine::Reflect<OpenURL>& r) { r.field("url", &OpenURL::url).method("Open", &OpenURL::Open); }

VORSILT_REGISTER(OpenURL);

}  // namespace vorsilt
