#include "progression/open_url.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"

namespace vorsilt {

void OpenURL::Open() {
    engine::AddressOpener& opener = world().services().addressOpener();
    // A bare page name is one of the pages shipped with the game (the privacy page).
    if (url.find("://") == std::string::npos && url.ends_with(".html")) opener.openShippedPage(url);
    else opener.openUrl(url);
}

void OpenURL::reflect(engine::Reflect<OpenURL>& r) { r.field("url", &OpenURL::url).method("Open", &OpenURL::Open); }

VORSILT_REGISTER(OpenURL);

}  // namespace vorsilt
