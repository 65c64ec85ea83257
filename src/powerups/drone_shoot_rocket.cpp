/*
 * Passes reflection to the shared launcher helper and registers the type, adding no behaviour.
 */
#include "powerups/drone_shoot_rocket.h"

#include "powerups/rocket_launcher_reflect.h"

namespace vorsilt {

void DroneShootRocket::reflect(engine::Reflect<DroneShootRocket>& r) { reflectLauncher(r); }

VORSILT_REGISTER(DroneShootRocket);

}  // namespace vorsilt
