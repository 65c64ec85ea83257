/*
 * Alternates between an on-phase, which makes one ring as a child, and an off-phase, which tells
 * that child to drop on every frame it is still there. The phase flips at the end of the frame, so
 * its effect starts on the next one.
 */
#include "powerups/drone_shield_activator.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "powerups/drone_shield.h"
#include "run/player_shooting.h"

namespace vorsilt {

void DroneShieldActivator::reflect(engine::Reflect<DroneShieldActivator>& r) {
    r.field("timeActive", &DroneShieldActivator::timeActive)
        .field("timeInactive", &DroneShieldActivator::timeInactive)
        .field("droneShield", &DroneShieldActivator::droneShield);
}

void DroneShieldActivator::onFrame() {
    timer -= time().deltaTime;
    engine::Object& self = object();
    if (shieldActive) {
        // Both tests matter: the count waits for an old ring to be gone, and the flag keeps a
        // broken one from being replaced within the same phase.
        if (self.childCount() == 0 && !shieldNotDestroyed) {
            world().instantiate(droneShield.deref(), self.position(), engine::Quat::identity(), &self);
            shieldNotDestroyed = true;
        }
    } else if (self.childCount() > 0) {
        // Any child is taken for the ring; content keeps the drone's other parts elsewhere.
        if (auto* ring = self.child(0)->getComponent<DroneShield>()) ring->DropShield();
        shieldNotDestroyed = false;
    }
    // The timer starts at 0 in the off state, so the first frame already switches on.
    if (timer <= 0) {
        if (shieldActive) {
            shieldActive = false;
            timer = timeInactive;
        } else {
            shieldActive = true;
            shieldNotDestroyed = false;
            timer = timeActive + PlayerShooting::droneFireRateIncrease;
        }
    }
}

VORSILT_REGISTER(DroneShieldActivator);

}  // namespace vorsilt
