#include "run/shake_behavior.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void ShakeBehavior::resetStatics() {
    duration = 0.15f;
    shakeDuration = 0;
}

void ShakeBehavior::TriggerShake() { shakeDuration = duration; }

void ShakeBehavior::reflect(engine::Reflect<ShakeBehavior>& r) {
    r.field("t", &ShakeBehavior::t)
        .field("shakeMagnitude", &ShakeBehavior::shakeMagnitude)
        .field("dampingSpeed", &ShakeBehavior::dampingSpeed);
}

void ShakeBehavior::onEnable() {
    if (t.isNull()) t = &object();
    initialPosition = t->localPosition();
    random_.setSeed(world().random().seed() ^ 0x5eed5a4bULL);
}

void ShakeBehavior::onFrame() {
    engine::Object& target = t.deref();
    if (shakeDuration > 0) {
        target.setLocalPosition(initialPosition + random_.insideUnitSphere() * shakeMagnitude);
        // Real time: the shake plays out during pauses and after death.
        shakeDuration -= time().unscaledDeltaTime * dampingSpeed;
    } else {
        shakeDuration = 0;
        target.setLocalPosition(initialPosition);
    }
}

VORSILT_REGISTER(ShakeBehavior);
VORSILT_SHARED_RESET(&ShakeBehavior::resetStatics);

}  // namespace vorsilt
