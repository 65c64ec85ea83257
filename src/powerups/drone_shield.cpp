#include "powerups/drone_shield.h"

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "enemies/enemy_bullet_collides.h"
#include "run/tags.h"

namespace vorsilt {

void DroneShield::reflect(engine::Reflect<DroneShield>& r) { r.method("DropShield", &DroneShield::DropShield); }

void DroneShield::onStart() { thisParent = object().parent(); }

void DroneShield::onFrame() {
    if (thisParent.isNull()) return;  // a ring without a drone stays put
    object().setPosition(thisParent->position());
}

void DroneShield::onTriggerEnter(engine::Collider& other) {
    if (!other.object().compareTag(tags::EnemyBullets)) return;
    stopEnemyBullet(world(), other);
    DropShield();
}

void DroneShield::DropShield() {
    // The activator calls this every frame of its off-phase: the first call decides.
    if (dropped_) return;
    dropped_ = true;
    if (auto* anim = getComponent<engine::Animator>()) anim->setBool("Dead", true);
    if (auto* c = getComponent<engine::CircleCollider>()) world().destroy(*c);
    world().destroy(object(), 0.5);
}

VORSILT_REGISTER(DroneShield);

}  // namespace vorsilt
