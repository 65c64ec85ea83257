/*
 * Binds the shared counter label to the stored key that PowerUpManager raises when a Laser Drone
 * is collected.
 */
#include "powerups/laser_drones_collected.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

LaserDronesCollected::LaserDronesCollected() : LifetimeCounterLabel(keys::laserdronescollected) {}

void LaserDronesCollected::reflect(engine::Reflect<LaserDronesCollected>&) {}

VORSILT_REGISTER(LaserDronesCollected);

}  // namespace vorsilt
