/*
 * A height drawn once at start is the target; each frame the object moves vertically towards it,
 * with z forced to 0, and the shooter children are switched on once it is reached.
 */
#include "enemies/fighter_movement.h"

#include "enemies/enemy_aim.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

using engine::Vec3;

void FighterMovement::reflect(engine::Reflect<FighterMovement>& r) {
    r.field("yposPositions", &FighterMovement::yposPositions);
}

void FighterMovement::onStart() { yPos = random().range(yposPositions.x, yposPositions.y); }

void FighterMovement::onFrame() {
    const Vec3 here = object().position();
    object().setPosition(engine::moveTowards(Vec3{here.x, here.y, 0}, Vec3{here.x, yPos, 0}, kSpeed * time().deltaTime));
    // With yPos at 2 the guns wait until y is 2.01 or lower. An object that starts below its
    // target passes at once and has its guns on while it climbs.
    if (yPos + kArrival < object().position().y) return;
    // ShooterR decides for the pair: without it ShooterL is not switched on either.
    if (aim::liveChild(object(), "ShooterR")) {
        aim::setChildActive(object(), "ShooterR", true);
        aim::setChildActive(object(), "ShooterL", true);
    }
    aim::setChildActive(object(), "Shooter", true);
}

VORSILT_REGISTER(FighterMovement);

}  // namespace vorsilt
