/*
 * Finds the ship once at start, plays an optional arrival sound on it, then moves the drone along
 * the line to the ship on each frame. The step depends on how far the current distance is from
 * startDist, so the drone needs no separate states for chasing, resting and backing off.
 */
#include "powerups/player_drone_movement.h"

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void PlayerDroneMovement::reflect(engine::Reflect<PlayerDroneMovement>& r) {
    r.field("followSpeed", &PlayerDroneMovement::followSpeed)
        .field("startDist", &PlayerDroneMovement::startDist)
        .field("startAudio", &PlayerDroneMovement::startAudio);
}

void PlayerDroneMovement::onStart() {
    Leader = world().findWithTag(tags::Player);
    if (!Leader) {
        engine::logLine("PlayerDroneMovement on '" + object().path() + "': no object tagged \"Player\"; the drone stays put");
        return;
    }
    // An empty clip name or a ship with no audio source just means no sound; the drone still
    // follows.
    if (auto* source = Leader->getComponent<engine::AudioSource>(); source && !startAudio.empty())
        source->PlayOneShot(startAudio);
}

void PlayerDroneMovement::onFrame() {
    if (Leader.isNull()) return;  // reported at start
    const engine::Vec2 ship = Leader->position().xy();
    const engine::Vec2 here = object().position().xy();
    currentDist = engine::distance(ship, here);
    // Proportional to the excess distance; negative inside startDist, which backs away.
    const float step = (currentDist - startDist) * (followSpeed * time().deltaTime);
    object().setPosition(engine::Vec3(engine::moveTowards(here, ship, step)));
}

VORSILT_REGISTER(PlayerDroneMovement);

}  // namespace vorsilt
