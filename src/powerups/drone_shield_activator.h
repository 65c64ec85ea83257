#pragma once
// On a shield drone: switches its ring on and off in a fixed rhythm. The on-phase
// lasts longer with every "Drones Faster Fire".
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class DroneShieldActivator : public engine::Component {
public:
    float timeActive = 3;    // seconds on, before the drone bonus
    float timeInactive = 2;  // seconds off
    engine::Handle<engine::Object> droneShield;  // the ring template

    float timer = 0;
    bool shieldActive = false;
    bool shieldNotDestroyed = false;  // a ring was made in this on-phase

    void onFrame() override;
    static void reflect(engine::Reflect<DroneShieldActivator>& r);
};

}  // namespace vorsilt
