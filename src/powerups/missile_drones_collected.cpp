/*
 * Binds the shared counter label to the stored key that PowerUpManager raises when a Missile Drone
 * is collected.
 */
#include "powerups/missile_drones_collected.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

MissileDronesCollected::MissileDronesCollected() : LifetimeCounterLabel(keys::missiledronescollected) {}

void MissileDronesCollected::reflect(engine::Reflect<MissileDronesCollected>&) {}

VORSILT_REGISTER(MissileDronesCollected);

}  // namespace vorsilt
