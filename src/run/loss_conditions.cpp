#include "run/loss_conditions.h"

#include "enemies/enemy_bullet_collides.h"

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/execution_order.h"
#include "run/scene_controller.h"
#include "run/shake_behavior.h"
#include "run/stats.h"
#include "run/tags.h"
#include "run/time_manager.h"
#include "ui/vibrate.h"

namespace vorsilt {

using engine::Color;

namespace {

constexpr Color kHurtBackground{1, 0, 0, 0.7f};

// Tints and flashes are presentation: a missing piece (reported at start) must not stop
// the hurt period from running its course.
engine::SpriteRenderer* spriteOf(const engine::Handle<engine::Object>& o) {
    engine::Object* obj = o.get();
    return obj ? obj->getComponent<engine::SpriteRenderer>() : nullptr;
}

}  // namespace

void LossConditions::resetStatics() {
    hurt = false;
    hasLost = false;
    lastHit = {};
}

void LossConditions::reflect(engine::Reflect<LossConditions>& r) {
    r.field("lifeTimer", &LossConditions::lifeTimer)
        .field("invlulnerabilityTime", &LossConditions::invlulnerabilityTime)
        .field("hurtBackground", &LossConditions::hurtBackground)
        .field("hurtExhaust", &LossConditions::hurtExhaust)
        .field("Exhaust", &LossConditions::Exhaust)
        .field("deadExpand", &LossConditions::deadExpand)
        .field("ouch", &LossConditions::ouch)
        .field("deathSound", &LossConditions::deathSound);
}

void LossConditions::onStart() {
    hasLost = false;
    lastHit = {};
    TimeManager::release(TimeManager::Ask::Death);
    TimeManager::release(TimeManager::Ask::Hurt);
    player = object().findChild(names::PlayerBody);
    hurt = false;
    startLifeTime = lifeTimer;
    source = getComponent<engine::AudioSource>();
    const std::string where = "LossConditions on '" + object().path() + "': ";
    if (!spriteOf(player)) engine::logLine(where + "no child \"Player\" with a SpriteRenderer; the ship is not tinted");
    if (hurtBackground && !spriteOf(hurtBackground))
        engine::logLine(where + "hurtBackground has no SpriteRenderer; no red flash");
}

void LossConditions::setColliderOn(bool on) {
    if (auto* c = getComponent<engine::CircleCollider>()) c->setEnabled(on);
}

void LossConditions::tintPlayer(Color c) {
    if (auto* sprite = spriteOf(player)) sprite->color = c;
}

void LossConditions::onTriggerEnter(engine::Collider& other) {
    TimeManager::prevSavedPauseTime = TimeManager::timeScale;
    engine::Object& hit = other.object();
    if (!hit.compareTag(tags::Enemy) && !hit.compareTag(tags::EnemyBullets)) return;
    // Contacts found in the same physics step arrive one after another even though the
    // first switched the collider off or ended the run: they must not count again.
    if (hasLost || invulnerable()) return;

    lastHit = {hit.tag(), hit.name, hit.path()};
    ShakeBehavior::TriggerShake();
    Vibrate::VibrateIfOn();
    if (hurt) die();
    else becomeHurt();

    if (hit.compareTag(tags::EnemyBullets)) stopEnemyBullet(world(), other);
}

void LossConditions::becomeHurt() {
    setColliderOn(false);
    lifeTimer = startLifeTime;
    hurt = true;
    if (hurtBackground) {
        hurtBackground->setActive(true);
        if (auto* sprite = spriteOf(hurtBackground)) sprite->color = kHurtBackground;
    }
    if (hurtExhaust) hurtExhaust->setActive(true);
    if (Exhaust) Exhaust->setActive(false);
    if (source && !ouch.empty()) source->PlayOneShot(ouch);
}

void LossConditions::die() {
    hasLost = true;
    // The ship's sprite: its own when it has one, else the visible body's.
    auto* sprite = getComponent<engine::SpriteRenderer>();
    if (!sprite) sprite = spriteOf(player);
    if (sprite) sprite->setEnabled(false);
    if (source && !source->isPlaying() && !deathSound.empty()) source->PlayOneShot(deathSound);
    TimeManager::request(TimeManager::Ask::Death);
    if (deadExpand) world().instantiate(*deadExpand, object().position(), engine::Quat::identity());
    // The way out starts before the record is written, so a failure there cannot strand
    // the player on a frozen run.
    startRoutine(endRun());
    Stats::GameOver();
}

engine::Routine LossConditions::endRun() {
    co_await engine::waitRealtime(kEndDelay);
    SceneController::LoadEnd();
}

void LossConditions::fadeHurtBackground() {
    engine::SpriteRenderer* sprite = spriteOf(hurtBackground);
    if (!sprite) {
        hurtBackground->setActive(false);
        return;
    }
    sprite->color = engine::lerp(sprite->color, Color::clear(), time().deltaTime * kFadeRate);
    if (sprite->color.a <= 0.05f) hurtBackground->setActive(false);
}

void LossConditions::onFrame() {
    // After death the run stays frozen: the hurt period must not write its time scale.
    if (hasLost) return;
    if (hurt) {
        if (invulnerable()) {
            setColliderOn(false);
            tintPlayer(Color::black());
        } else {
            setColliderOn(true);
            tintPlayer(Color::red());
        }
        lifeTimer -= time().deltaTime;
    } else if (hurtBackground && hurtBackground->activeSelf()) {
        fadeHurtBackground();
    }
    // Slowed but for the period's last second, which gives back whatever else is in
    // force (a rush's speed, or 1).
    if (hurt && lifeTimer > 1) TimeManager::request(TimeManager::Ask::Hurt, kHurtTimeScale);
    else TimeManager::release(TimeManager::Ask::Hurt);
    if (lifeTimer <= 0) {
        hurt = false;
        if (hurtExhaust) hurtExhaust->setActive(false);
        if (Exhaust) Exhaust->setActive(true);
        tintPlayer(Color::white());
    }
}

VORSILT_REGISTER_ORDERED(LossConditions, order::LossConditions);
VORSILT_SHARED_RESET(&LossConditions::resetStatics);

}  // namespace vorsilt
