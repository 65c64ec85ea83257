/*
 * Moves itself to the ship once at the start, then counts down and widens its collider on each
 * physics step until the time falls below zero and it destroys its own object. Trigger contacts
 * work on their own beside this and destroy whatever carries the enemy bullet tag.
 */
#include "powerups/bullet_clear.h"

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/shake_behavior.h"
#include "run/tags.h"
#include "run/time_manager.h"
#include "ui/vibrate.h"

namespace vorsilt {

void BulletClear::reflect(engine::Reflect<BulletClear>& r) {
    r.field("startAudio", &BulletClear::startAudio)
        .field("colliderSizeIncreaseSpeed", &BulletClear::colliderSizeIncreaseSpeed)
        .field("maxRadiusSize", &BulletClear::maxRadiusSize)
        .field("timer", &BulletClear::timer);
}

void BulletClear::onStart() {
    collider_ = getComponent<engine::CircleCollider>();
    if (!collider_) engine::logLine("BulletClear on '" + object().path() + "': no CircleCollider; the wave erases nothing");
    // Released where the ship is; it does not follow the ship afterwards.
    if (engine::Object* ship = world().findWithTag(tags::Player)) {
        object().setPosition(ship->position());
        if (auto* source = ship->getComponent<engine::AudioSource>(); source && !startAudio.empty())
            source->PlayOneShot(startAudio);
    }
    ShakeBehavior::TriggerShake();
    Vibrate::VibrateIfOn();
}

void BulletClear::onPhysicsStep() {
    timer -= time().deltaTime;
    // The radius is tested before it grows, so it can pass the maximum by less than one step: at
    // 0.03 a step, 1.74 becomes 1.77 and then stays.
    if (engine::CircleCollider* c = collider_.get(); c && c->radius < maxRadiusSize)
        c->radius += colliderSizeIncreaseSpeed * TimeManager::timeScale;
    if (timer < 0) world().destroy(object());
}

void BulletClear::onTriggerEnter(engine::Collider& other) {
    if (other.object().compareTag(tags::EnemyBullets)) world().destroy(other.object());
}

VORSILT_REGISTER(BulletClear);

}  // namespace vorsilt
