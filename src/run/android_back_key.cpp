/*
 * On the escape key, offers the press to pressBack first and falls back to this object's own
 * button if that declines.
 */
#include "run/android_back_key.h"

#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/time.h"
#include "platform/widgets/back_button.h"
#include "platform/widgets/button.h"

namespace vorsilt {

void AndroidBackKey::onFrame() {
    if (!input().getKeyDown("escape")) return;
    const long long frame = time().frameCount;
    if (handledFrame_ == frame) return;
    // Stored before acting, so a later call that finds this frame number stops at the check above.
    handledFrame_ = frame;
    if (engine::pressBack(world())) return;
    if (auto* b = getComponent<engine::Button>()) b->press();
}

VORSILT_REGISTER(AndroidBackKey);
VORSILT_SHARED_RESET(&AndroidBackKey::resetStatics);

}  // namespace vorsilt
