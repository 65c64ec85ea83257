/*
 * Steers a snake through cycles of sweeping sideways and chasing the ship, with the gun switched
 * on only for the chase. Each frame onFrame counts `timer` down, SnakeMovement picks a target,
 * moves and sets whereToLook, and Look then turns towards that point. Sight of the ship is tested
 * anew each frame, but losing it once destroys the gun for good.
 */
#include "enemies/enemy_follow_player.h"

#include "enemies/enemy_aim.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

using engine::Vec3;

void EnemyFollowPlayer::reflect(engine::Reflect<EnemyFollowPlayer>& r) {
    r.field("speed", &EnemyFollowPlayer::speed)
        .field("timeBetweenMovements", &EnemyFollowPlayer::timeBetweenMovements)
        .field("timeTowards", &EnemyFollowPlayer::timeTowards)
        .field("startRotation", &EnemyFollowPlayer::startRotation);
}

float EnemyFollowPlayer::drawCycle() { return random().range(timeBetweenMovements.x, timeBetweenMovements.y); }

void EnemyFollowPlayer::onStart() {
    player = world().findWithTag(tags::Player);
    timer = drawCycle();
    whereToLook = player->position();
    direction = random().value() > 0.5f;
}

void EnemyFollowPlayer::onFrame() {
    timer -= time().deltaTime;
    SnakeMovement();
    Look();
}

void EnemyFollowPlayer::moveTowards(Vec3 target) {
    const Vec3 here = object().position();
    object().setPosition(
        engine::moveTowards(Vec3{here.x, here.y, 0}, Vec3{target.x, target.y, 0}, speed * time().deltaTime));
}

void EnemyFollowPlayer::SnakeMovement() {
    const Vec3 here = object().position();
    const Vec3 ship = player->position();
    if (ship.y <= here.y - kSightMargin) {
        // The chase fills the end of the cycle: with a cycle of 6 s and timeTowards 2, the snake
        // sweeps for 4 s and then chases for 2 s. At 0 a new length is drawn and the next sweep
        // goes to the other side.
        if (timer <= timeTowards) {
            aim::setChildActive(object(), "Shooter", true);
            moveTowards(ship);
            whereToLook = ship;
            if (timer <= 0) {
                timer = drawCycle();
                direction = !direction;
            }
        } else {
            aim::setChildActive(object(), "Shooter", false);
            // The target is always 10 below the current height, so the snake keeps descending even
            // after it reaches x = 7 or -7.
            const Vec3 sweep{direction ? -kSweepX : kSweepX, here.y - kSweepDrop, 0};
            moveTowards(sweep);
            whereToLook = sweep;
        }
        return;
    }
    // Lost sight: down towards the centre line, looking straight down, never to fire again.
    moveTowards(Vec3{0, here.y - kSweepDrop, 0});
    // If the ship drops below again, the cycle goes on without a gun, and setChildActive then
    // finds nothing to switch.
    if (engine::Object* gun = aim::liveChild(object(), "Shooter")) world().destroy(*gun);
    whereToLook = Vec3{here.x, here.y - kSweepDrop, 0};
}

void EnemyFollowPlayer::Look() {
    const engine::Quat target =
        engine::Quat::fromZ(aim::headingTo(object().position(), whereToLook, static_cast<float>(startRotation)));
    // The factor grows with the running clock: at speed 5 it is 0.2 after 20 s and reaches 1 after
    // 100 s, from when nlerp turns the snake fully in one frame.
    const float t = static_cast<float>(time().time) * speed * kTurnRate;
    object().setRotation(aim::nlerp(object().rotation(), target, t));
}

VORSILT_REGISTER(EnemyFollowPlayer);

}  // namespace vorsilt
