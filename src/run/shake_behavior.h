#pragma once
// Camera shake, in real time.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ShakeBehavior : public engine::Component {
public:
    static inline float duration = 0.15f;
    static inline float shakeDuration = 0;
    static void resetStatics();
    static void TriggerShake();

    engine::Handle<engine::Object> t;  // what shakes; its own object when not set
    float shakeMagnitude = 0.7f;
    float dampingSpeed = 1;
    engine::Vec3 initialPosition;      // local position when enabled

    static void reflect(engine::Reflect<ShakeBehavior>& r);
    void onEnable() override;
    void onFrame() override;

private:
    // Its own generator, so shakes never shift the game's random sequence.
    engine::Random random_;
};

}  // namespace vorsilt
