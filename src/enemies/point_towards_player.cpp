/*
 * Looks the ship up by tag each frame and sets the object's rotation about Z to the heading
 * towards it plus a fixed offset.
 */
#include "enemies/point_towards_player.h"

#include "enemies/enemy_aim.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void PointTowardsPlayer::reflect(engine::Reflect<PointTowardsPlayer>& r) {
    r.field("rotation", &PointTowardsPlayer::rotation);
}

void PointTowardsPlayer::onFrame() {
    const engine::Object* ship = world().findWithTag(tags::Player);
    // With no ship in the scene the last rotation stays.
    if (!ship) return;
    object().setRotation(
        engine::Quat::fromZ(aim::headingTo(object().position(), ship->position(), static_cast<float>(rotation))));
}

VORSILT_REGISTER(PointTowardsPlayer);

}  // namespace vorsilt
