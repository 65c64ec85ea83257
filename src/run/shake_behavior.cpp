#include "run/shake_behavior.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "ui/comfort_settings.h"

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
    // Either comfort setting holds the camera still: a shake moves every edge on screen
    // back and forth, which is motion and flashing at once. The shake's time runs out all
    // the same.
    const bool still = ComfortSettings::reduceMotion || ComfortSettings::reduceFlashing;
    if (shakeDuration > 0 && still) {
        shakeDuration -= time().unscaledDeltaTime * dampingSpeed;
        target.setLocalPosition(initialPosition);
    } else if (shakeDuration > 0) {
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
