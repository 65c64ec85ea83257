/*
 * Adds only the type's registration; the class itself has no members.
 */
#include "progression/show_power_up_to_enemy_name.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(showPowerUpToEnemyName);

}  // namespace vorsilt
