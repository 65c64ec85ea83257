#include "powerups/diamond_icon_rotate.h"

#include "platform/animation.h"
#include "platform/reflect.h"

namespace vorsilt {

void DiamondIconRotate::resetStatics() {
    thisOne = nullptr;
    position = {0, 0};
}

void DiamondIconRotate::reflect(engine::Reflect<DiamondIconRotate>&) {}

void DiamondIconRotate::onCreate() {
    thisOne = getComponent<engine::Animator>();
    position = object().position().xy();
}

void DiamondIconRotate::Animate() {
    if (engine::Animator* a = thisOne.get()) a->setTrigger("Collected");
}

VORSILT_REGISTER(DiamondIconRotate);
VORSILT_SHARED_RESET(&DiamondIconRotate::resetStatics);

}  // namespace vorsilt
