/*
 * Registers the shared launcher settings for this type; firing stays in RocketLauncher.
 */
#include "powerups/shoot_rocket.h"

#include "powerups/rocket_launcher_reflect.h"

namespace vorsilt {

void ShootRocket::reflect(engine::Reflect<ShootRocket>& r) { reflectLauncher(r); }

VORSILT_REGISTER(ShootRocket);

}  // namespace vorsilt
