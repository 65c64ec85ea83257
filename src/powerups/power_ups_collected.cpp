/*
 * Ties the inherited lifetime counter label to the powerupscollected key; reflect registers no
 * fields here.
 */
#include "powerups/power_ups_collected.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

PowerUpsCollected::PowerUpsCollected() : LifetimeCounterLabel(keys::powerupscollected) {}

void PowerUpsCollected::reflect(engine::Reflect<PowerUpsCollected>&) {}

VORSILT_REGISTER(PowerUpsCollected);

}  // namespace vorsilt
