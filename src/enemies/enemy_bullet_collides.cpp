/*
 * Ends an enemy bullet's flight once, whichever side notices the contact first. Both the bullet's
 * own trigger and stopEnemyBullet lead to AnimThenDestroy, where stopped_ turns later calls away.
 */
#include "enemies/enemy_bullet_collides.h"

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void EnemyBulletCollides::reflect(engine::Reflect<EnemyBulletCollides>& r) {
    r.method("AnimThenDestroy", &EnemyBulletCollides::AnimThenDestroy);
}

void EnemyBulletCollides::onTriggerEnter(engine::Collider& other) {
    if (other.object().compareTag(tags::Player)) AnimThenDestroy();
}

void EnemyBulletCollides::AnimThenDestroy() {
    if (stopped_) return;
    stopped_ = true;
    if (auto* anim = getComponent<engine::Animator>()) anim->setBool("Hit", true);
    if (auto* body = getComponent<engine::Rigidbody>()) body->velocity = {0, 0};
    // Without its collider the bullet can touch nothing more during the 3 s it stays for the
    // animation.
    if (auto* collider = getComponent<engine::Collider>()) world().destroy(*collider);
    world().destroy(object(), kRemoveDelay);
}

VORSILT_REGISTER(EnemyBulletCollides);

void stopEnemyBullet(engine::World& world, engine::Collider& bulletCollider) {
    engine::Object& bullet = bulletCollider.object();
    // The whole name must match, and the test comes before anything is changed, so a laser shot
    // keeps its collider and flies on.
    if (bullet.name == names::EnemyLaserShot) return;
    world.destroy(bulletCollider);
    if (auto* hit = bullet.getComponent<EnemyBulletCollides>()) hit->AnimThenDestroy();
    else world.destroy(bullet);
}

}  // namespace vorsilt
