/*
 * Maps the application's storageKept value to the row's text, 1 and 0 to the two messages and
 * others to empty, writing only on change.
 */
#include "ui/display_storage_kept.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void DisplayStorageKept::show() {
    const int kept = world().app().storageKept;
    if (kept == shown_) return;
    shown_ = kept;
    if (auto* label = getComponent<engine::Text>()) label->setText(kept == 1 ? kKept : kept == 0 ? kMayClear : "");
}

VORSILT_REGISTER(DisplayStorageKept);

}  // namespace vorsilt
