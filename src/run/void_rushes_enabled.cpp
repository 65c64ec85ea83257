/*
 * Copies the stored count into the text on its own object every frame; at 0 the text stays as it
 * was.
 */
#include "run/void_rushes_enabled.h"

#include <string>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

void VoidRushesEnabled::onFrame() {
    int n = store().getInt(keys::voidrushesenabled);
    if (n == 0) return;
    if (auto* t = getComponent<engine::Text>()) t->setText(std::to_string(n));
}

VORSILT_REGISTER(VoidRushesEnabled);

}  // namespace vorsilt
