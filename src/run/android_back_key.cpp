#include "run/android_back_key.h"

#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/button.h"

namespace vorsilt {

void AndroidBackKey::onFrame() {
    if (world().app().platform != "android" || !input().getKey("escape")) return;
    if (auto* b = getComponent<engine::Button>()) b->onClick.invoke();
}

VORSILT_REGISTER(AndroidBackKey);

}  // namespace vorsilt
