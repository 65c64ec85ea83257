/*
 * Finds the ship by its tag once, at start, then copies its position every frame.
 */
#include "run/hug_ship.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void HugShip::onStart() { ship_ = world().findWithTag(tags::Player); }

void HugShip::onFrame() { object().setPosition(ship_->position()); }

VORSILT_REGISTER(HugShip);

}  // namespace vorsilt
