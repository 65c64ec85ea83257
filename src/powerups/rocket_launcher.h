#pragma once
// What the two rocket launchers share: one rocket on a timer, held while the launcher is
// above the top of the screen. `DroneShootRocket` adds the drones' fire-rate bonus,
// `ShootRocket` does not.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class RocketLauncher : public engine::Component {
public:
    engine::Handle<engine::Object> bullet;  // the rocket template
    engine::Color bulletColor{1, 1, 1, 1};
    float velocity = 3;    // launch speed
    float rateOfFire = 1;  // rockets per second
    engine::Vec3 screenPos;
    float timer = 0;

    void onStart() override;
    void onFrame() override;
    void fire();

    template <class T> static void reflectLauncher(engine::Reflect<T>& r);

protected:
    explicit RocketLauncher(bool addsDroneBonus) : addsDroneBonus_(addsDroneBonus) {}

private:
    float rate() const;
    bool addsDroneBonus_;
    bool reportedNoRate_ = false;
};

}  // namespace vorsilt
