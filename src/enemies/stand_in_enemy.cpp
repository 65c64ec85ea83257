/*
 * Two components work together here: the spawner places enemies above the play area on a shrinking
 * interval, and each enemy sways downwards, fires at the ship and takes hits. An enemy leaves
 * either by passing the bottom limit, which scores nothing, or by running out of health, which
 * feeds the score, the kill count and the combo value.
 */
#include "enemies/stand_in_enemy.h"

#include <cmath>

#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/player_shooting.h"
#include "run/side_border.h"
#include "run/stats.h"
#include "run/tags.h"

namespace vorsilt {

void StandInEnemy::reflect(engine::Reflect<StandInEnemy>& r) {
    r.field("health", &StandInEnemy::health)
        .field("points", &StandInEnemy::points)
        .field("speed", &StandInEnemy::speed)
        .field("fireInterval", &StandInEnemy::fireInterval)
        .field("bulletSpeed", &StandInEnemy::bulletSpeed)
        .field("bullet", &StandInEnemy::bullet)
        .field("color", &StandInEnemy::color);
}
VORSILT_REGISTER(StandInEnemy);

void StandInEnemy::onStart() {
    fireTimer_ = random().range(0.3f, fireInterval);
    // A random phase over about one full turn keeps enemies from swaying in step.
    sway_ = random().range(0.0f, 6.28f);
}

void StandInEnemy::onFrame() {
    const float dt = time().deltaTime;
    sway_ += dt;
    engine::Vec3 p = object().position();
    p.y -= speed * dt;
    // The sine drives sideways speed, not position: it peaks at 1.5 units per second, for a swing
    // of about 2.3 units from end to end.
    p.x += std::sin(sway_ * 1.3f) * dt * 1.5f;
    object().setPosition(p);
    if (p.y < -9.5f) {
        world().destroy(object());
        return;
    }
    fireTimer_ -= dt;
    if (fireTimer_ > 0 || bullet.isNull()) return;
    // Re-armed before the ship is looked up, so a shot that finds no ship is skipped, not saved.
    fireTimer_ = fireInterval;
    engine::Object* ship = world().findWithTag(tags::Player);
    if (!ship) return;
    // The aim is taken once, at the ship's position in this frame.
    engine::Vec2 dir = (ship->position() - p).xy().normalized();
    engine::Object& b = world().instantiate(*bullet, p);
    if (auto* body = b.getComponent<engine::Rigidbody>()) body->velocity = dir * bulletSpeed;
}

void StandInEnemy::onTriggerEnter(engine::Collider& other) {
    // The dead_ check keeps a second bullet that arrives before the object is gone from scoring
    // the kill twice.
    if (dead_ || !other.object().compareTag(tags::PlayerBullets)) return;
    // Damage of zero or less counts as 1, so every hit tells. At a damage of 2, a health of 6
    // lasts three hits.
    health -= PlayerShooting::bulletDamage > 0 ? PlayerShooting::bulletDamage : 1;
    world().destroy(other.object());
    SideBorder::AdjustSideBorderColor(color);
    if (health > 0) return;
    dead_ = true;
    Stats::score += points;
    ++Stats::enemiesDestroyed;
    SideBorder::comboValue += points;
    world().destroy(object());
}

void StandInSpawner::reflect(engine::Reflect<StandInSpawner>& r) {
    r.field("enemy", &StandInSpawner::enemy)
        .field("firstDelay", &StandInSpawner::firstDelay)
        .field("interval", &StandInSpawner::interval)
        .field("minInterval", &StandInSpawner::minInterval)
        .field("speedUp", &StandInSpawner::speedUp);
}
VORSILT_REGISTER(StandInSpawner);

void StandInSpawner::onFrame() {
    if (!started_) {
        started_ = true;
        timer_ = firstDelay;
    }
    timer_ -= time().deltaTime;
    // While no enemy is set the timer stays run down, so one assigned later appears on the next
    // frame.
    if (timer_ > 0 || enemy.isNull()) return;
    // Shrunk before use: after the first spawn the wait is 2.5 * 0.97 = 2.425 s, and minInterval
    // is the floor.
    interval = std::max(minInterval, interval * speedUp);
    timer_ = interval;
    world().instantiate(*enemy, engine::Vec3{random().range(-3.5f, 3.5f), 9.0f, 0});
}

}  // namespace vorsilt
