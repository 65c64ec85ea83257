/*
 * Writes the version into the label once, at creation, and does nothing on an object without a
 * label.
 */
#include "ui/display_version.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void DisplayVersion::onCreate() {
    if (auto* label = getComponent<engine::Text>()) label->setText("v" + world().app().version);
}

VORSILT_REGISTER(DisplayVersion);

}  // namespace vorsilt
