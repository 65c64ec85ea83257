/*
 * Ties the lifetime counter label to one stored key and registers the type, with no reflected
 * fields of its own.
 */
#include "powerups/bomber_dronescollected.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

BomberDronescollected::BomberDronescollected() : LifetimeCounterLabel(keys::bomberdronescollected) {}

void BomberDronescollected::reflect(engine::Reflect<BomberDronescollected>&) {}

VORSILT_REGISTER(BomberDronescollected);

}  // namespace vorsilt
