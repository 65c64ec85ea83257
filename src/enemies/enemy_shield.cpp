/*
 * Destroys each object tagged PlayerBullets that enters its trigger, then sets the animator's
 * "hit" trigger and plays the sound. Both components are looked up once, at creation, and either
 * may be absent without stopping the shield from swallowing bullets.
 */
#include "enemies/enemy_shield.h"

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void EnemyShield::reflect(engine::Reflect<EnemyShield>&) {}

void EnemyShield::onCreate() {
    animator = getComponent<engine::Animator>();
    source = getComponent<engine::AudioSource>();
}

void EnemyShield::onTriggerEnter(engine::Collider& other) {
    engine::Object& hit = other.object();
    if (!hit.compareTag(tags::PlayerBullets)) return;
    world().destroy(hit);
    if (engine::Animator* a = animator.get()) a->setTrigger("hit");
    if (engine::AudioSource* s = source.get()) s->Play();
}

VORSILT_REGISTER(EnemyShield);

}  // namespace vorsilt
