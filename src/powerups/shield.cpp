#include "powerups/shield.h"

#include <algorithm>
#include <vector>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "enemies/enemy_bullet_collides.h"
#include "run/tags.h"

namespace vorsilt {

namespace {
constexpr double kBreakTime = 0.5;
}

void Shield::resetStatics() { numShields = 0; }

void Shield::reflect(engine::Reflect<Shield>& r) {
    r.field("startAudio", &Shield::startAudio).field("deathAudio", &Shield::deathAudio).method("DropShield", &Shield::DropShield);
}

void Shield::onStart() {
    // Size and count first: a ring without a ship in the scene still stacks right.
    const float grow = 1.0f + 0.25f * static_cast<float>(numShields);
    object().setLocalScale(object().localScale() * grow);
    ++numShields;

    player = world().findWithTag(tags::Player);
    if (!player) {
        engine::logLine("Shield on '" + object().path() + "': no object tagged \"Player\"; the ring stays where it is");
        return;
    }
    Source = player->getComponent<engine::AudioSource>();
    if (Source && !startAudio.empty()) Source->PlayOneShot(startAudio);
}

void Shield::onFrame() {
    if (player.isNull()) return;  // reported at start
    object().setPosition(player->position());
}

void Shield::onTriggerEnter(engine::Collider& other) {
    if (!other.object().compareTag(tags::EnemyBullets)) return;
    stopEnemyBullet(world(), other);
    DropShield();
}

engine::Object* Shield::FindBiggestShield() {
    engine::World* w = engine::World::current();
    if (!w) return nullptr;
    std::vector<engine::Object*> rings;
    w->findAllWithTag(tags::Shield, rings);
    engine::Object* biggest = nullptr;
    for (engine::Object* o : rings)
        if (!biggest || o->localScale().x > biggest->localScale().x) biggest = o;
    if (!biggest) numShields = 0;
    return biggest;
}

void Shield::markDead() {
    if (auto* anim = getComponent<engine::Animator>()) anim->setBool("Dead", true);
    if (auto* c = getComponent<engine::CircleCollider>()) world().destroy(*c);
}

void Shield::DropShield() {
    // A ring already lost is not lost again: a second contact in its last half second
    // (an enemy and a bullet together, or a laser) must not count it off twice.
    if (breaking_) return;
    engine::Object* biggestObject = FindBiggestShield();
    Shield* biggest = biggestObject ? biggestObject->getComponent<Shield>() : nullptr;

    // Hits cost the outermost ring. When something reached an inner ring while the
    // outer one is still whole, the outer ring is the one that goes, so the rings left
    // keep their stacked sizes and the next ring fits outside them. While the outer ring
    // is already breaking (a laser crossing the stack), the ring touched goes.
    Shield* lost = (biggest && biggest != this && !biggest->breaking_) ? biggest : this;

    if (biggest) biggest->markDead();
    lost->breaking_ = true;
    if (lost != biggest)
        if (auto* c = lost->getComponent<engine::CircleCollider>()) world().destroy(*c);
    if (Source && !deathAudio.empty()) Source->PlayOneShot(deathAudio);
    world().destroy(lost->object(), kBreakTime);
    numShields = std::max(numShields - 1, 0);
}

VORSILT_REGISTER(Shield);
VORSILT_SHARED_RESET(&Shield::resetStatics);

}  // namespace vorsilt
