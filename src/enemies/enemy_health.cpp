/*
 * Carries an enemy from its creation to the end of its death fade. onCreate raises the starting
 * health by the run's age and settles which of two shapes the enemy has: a single object whose
 * body sprite is on child 1, or one part of a group that flashes, fades and goes as a whole.
 * Contacts lower currentHealth, and the next onFrame acts on it: CheckHealth pays out on the pass
 * that finds the inner circle's sprite, then DeathAnim moves the fade on by one step a frame until
 * the object or its group is destroyed.
 */
#include "enemies/enemy_health.h"

#include <cmath>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "powerups/drone_shield.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "powerups/rocket.h"
#include "powerups/shield.h"
#include "progression/background_manager.h"
#include "run/player_shooting.h"
#include "run/side_border.h"
#include "run/stats.h"
#include "run/tags.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

namespace {

constexpr const char* kInnerCircle = "innercircle";
constexpr const char* kParticles = "Particles";
// Each fade step takes a share of the alpha that is left, which nears zero without reaching it, so
// a sprite this faint counts as gone.
constexpr float kGoneAlpha = 0.0001f;
// A dying enemy's fading ghost swells towards this many times its size at death, and no
// further: swelling by a share of its present size every frame, it grew some sixty times
// over before it had faded, a veil over a third of the screen.
constexpr float kGhostSwell = 1.5f;

void dropShieldOf(engine::Object& other, bool droneShield) {
    if (droneShield) {
        if (auto* s = other.getComponent<DroneShield>()) s->DropShield();
    } else if (auto* s = other.getComponent<Shield>()) {
        s->DropShield();
    }
}

// Finding no collider is normal: CheckHealth comes here on every frame of the fade, after the
// first pass has already taken it.
void removeCollider(engine::World& world, engine::Object& o) {
    if (auto* c = o.getComponent<engine::Collider>()) world.destroy(*c);
}

}  // namespace

void EnemyHealth::reflect(engine::Reflect<EnemyHealth>& r) {
    r.field("startingHealth", &EnemyHealth::startingHealth)
        .field("scalingDivider", &EnemyHealth::scalingDivider)
        .field("pointsAllocated", &EnemyHealth::pointsAllocated)
        .field("numDiamondRewards", &EnemyHealth::numDiamondRewards)
        .field("scoreTextObject", &EnemyHealth::scoreTextObject)
        .field("diamondSpawnRange", &EnemyHealth::diamondSpawnRange)
        .field("voidRushBeforeDiffJump", &EnemyHealth::voidRushBeforeDiffJump)
        .field("difficultyJumpHealthMultiplier", &EnemyHealth::difficultyJumpHealthMultiplier)
        .field("source", &EnemyHealth::source)
        .field("hitSound", &EnemyHealth::hitSound)
        .field("deathSound", &EnemyHealth::deathSound)
        .field("reward", &EnemyHealth::reward)
        .field("powerUpManager", &EnemyHealth::powerUpManager)
        .method("CheckHealth", &EnemyHealth::CheckHealth)
        .method("AdjustHealth", &EnemyHealth::AdjustHealth)
        .method("CreatePowerupsAndDiamonds", &EnemyHealth::CreatePowerupsAndDiamonds)
        .method("DeathAnim", &EnemyHealth::DeathAnim);
}
VORSILT_REGISTER(EnemyHealth);

// Works in whole seconds and truncates both additions. The jump multiplies the health already
// scaled, so the order matters: 100 health, divider 2, age 61.9 s gives 61 / 2 = 30 more, so 130;
// with a jump after 60 s and a multiplier of 0.5 it adds 65, so 195. At exactly 60 s there is no
// jump yet.
int EnemyHealth::scaledStartingHealth(int startingHealth, float scalingDivider, int voidRushBeforeDiffJump,
                                      float difficultyJumpHealthMultiplier, double runAge) {
    const int t = static_cast<int>(runAge);
    // A divider of 0 would add infinity; an enemy kind that sets it so simply does not scale.
    if (scalingDivider != 0) {
        const float extra = static_cast<float>(t) / scalingDivider;
        if (std::isfinite(extra)) startingHealth += static_cast<int>(std::trunc(extra));
    }
    if (t > voidRushBeforeDiffJump) {
        const float jump = difficultyJumpHealthMultiplier * static_cast<float>(startingHealth);
        if (std::isfinite(jump)) startingHealth += static_cast<int>(std::trunc(jump));
    }
    return startingHealth;
}


// Names are searched for anywhere in the string, so the order of the tests decides when a name
// holds more than one of them. With d at 10, a bomb takes 40, a rocket 20, a super missile or
// laser 50, and a name that matches nothing 10.
float EnemyHealth::damageFor(const std::string& bulletName, float d) {
    // Bombs first: a super bomb's name also contains "PlayerBombs" and counts as a bomb.
    if (bulletName.find(names::PlayerBombs) != std::string::npos) return 4 * d;
    if (bulletName.find(names::PlayerRocket) != std::string::npos) return 2 * d;
    if (bulletName.find(names::SuperPlayerMissile) != std::string::npos ||
        bulletName.find(names::SuperPlayerLaser) != std::string::npos)
        return 5 * d;
    if (bulletName.find(names::SuperPlayerBomb) != std::string::npos) return 12 * d;
    return d;
}

void EnemyHealth::reportOnce(bool& flag, const char* problem) {
    // Checked before the line is built: the callers run every frame.
    if (flag) return;
    flag = true;
    engine::logLine("EnemyHealth on '" + object().path() + "': " + problem);
}

// Null when either the child or its sprite is missing. CheckHealth relies on this once it has
// destroyed the sprite: null then means the death is already paid for.
engine::SpriteRenderer* EnemyHealth::innerCircleSprite() const {
    engine::Object* inner = object().findChild(kInnerCircle);
    return inner ? inner->getComponent<engine::SpriteRenderer>() : nullptr;
}

engine::SpriteRenderer* EnemyHealth::bodySprite() const {
    engine::Object* body = object().child(1);
    return body ? body->getComponent<engine::SpriteRenderer>() : nullptr;
}

// numChildren is counted once at creation while parts may go later, so callers test each result
// for null.
engine::Object* EnemyHealth::groupChild(int i) const {
    engine::Object* group = parent.get();
    return group ? group->child(i) : nullptr;
}

void EnemyHealth::onCreate() {
    // Replaces the template's value with the scaled one, which AdjustHealth then uses as the upper
    // limit. The age is read once, so an enemy does not grow tougher while it lives.
    startingHealth = scaledStartingHealth(startingHealth, scalingDivider, voidRushBeforeDiffJump,
                                          difficultyJumpHealthMultiplier, time().timeSinceLevelLoad);
    engine::Object* up = object().parent();
    auto* ownSprite = getComponent<engine::SpriteRenderer>();
    // A parent together with a sprite of its own marks a part of a group. `parent` and numChildren
    // are set only in that case, and the power-up manager is then told the group's name instead of
    // the part's.
    scriptIsAttachedtoChild = up && ownSprite;
    if (scriptIsAttachedtoChild) {
        originalEnemyColor = ownSprite->color;
        parent = up;
        enemyName = up->name;
        numChildren = up->childCount();
    } else {
        if (auto* body = bodySprite()) originalEnemyColor = body->color;
        else
            reportOnce(reportedNoBody_, "no body sprite on child 1; it cannot flash or fade");
        enemyName = object().name;
    }
}

// CheckHealth comes first so that a lethal hit starts the death before anything else. Adjusting by
// 0 changes no health below the limit, but recolours the inner circle after any damage taken since
// the last frame.
void EnemyHealth::onFrame() {
    CheckHealth();
    AdjustHealth(0);
}

void EnemyHealth::AdjustHealth(int amount) {
    // Death is final: healing cannot bring an enemy back once it is at zero or below, and the
    // inner circle is no longer recoloured while the enemy fades.
    if (currentHealth <= 0) return;
    currentHealth += static_cast<float>(amount);
    if (currentHealth > static_cast<float>(startingHealth)) currentHealth = static_cast<float>(startingHealth);
    if (auto* inner = innerCircleSprite()) {
        // The hue is proportional to the health left, so the circle's colour shifts with each hit.
        inner->color = engine::hsvToRgb({hueChangeValue * currentHealth, 0.99f, 0.85f});
    } else {
        reportOnce(reportedNoInnerCircle_, "no \"innercircle\" child with a sprite; its death will not be counted");
    }
}

// May take the health below zero; the death itself waits for the next CheckHealth.
void EnemyHealth::BulletDamage(const std::string& bulletName) {
    currentHealth -= damageFor(bulletName, PlayerShooting::bulletDamage);
}

void EnemyHealth::playClip(const std::vector<std::string>& clips) {
    engine::AudioSource* s = source.get();
    if (!s || clips.empty()) return;
    s->PlayOneShot(clips[static_cast<size_t>(random().range(0, static_cast<int>(clips.size())))]);
}

void EnemyHealth::removeOwnCollider() { removeCollider(world(), object()); }

void EnemyHealth::onTriggerEnter(engine::Collider& other) {
    engine::Object& hit = other.object();
    if (hit.compareTag(tags::PlayerBullets)) {
        SideBorder::AdjustSideBorderColor(originalEnemyColor);
        BulletDamage(hit.name);
        startRoutine(HitFlash(flashLength, &hit));
        const float dt = time().deltaTime;
        // Runs once per contact, so the bullet darkens by a single frame's share: about 1/60 of
        // the way to black at 60 frames a second.
        if (auto* sprite = hit.getComponent<engine::SpriteRenderer>())
            sprite->color = engine::lerp(sprite->color, engine::Color::black(), std::min(1.0f, dt));
        if (auto* anim = hit.getComponent<engine::Animator>()) anim->setBool("Hit", true);
        if (auto* rocket = getComponent<Rocket>()) rocket->MaxSpeed = 0;
        if (auto* body = hit.getComponent<engine::Rigidbody>()) body->velocity = {0, 0};
        // Only the collider goes now, so the stopped bullet makes no further contacts while its
        // hit animation plays. HitFlash removes the bullet itself later.
        world().destroy(other);
        if (engine::Object* particles = hit.findChild(kParticles)) world().destroy(*particles);
        // While the source is still sounding, a hit is silent and leaves the pitch alone. The
        // change stays on the source and adds up: a combo of 40 raises the pitch by 0.03 with each
        // sound played.
        if (engine::AudioSource* s = source.get(); s && !s->isPlaying() && !hitSound.empty()) {
            // The pitch climbs with the combo and drifts down once it is large.
            if (SideBorder::comboValue <= 100) s->pitch += static_cast<float>(SideBorder::comboValue) * 0.00075f;
            else s->pitch -= 0.0075f;
            playClip(hitSound);
        }
        return;
    }
    // Touching a shield costs the enemy its collider at once, without waiting for CheckHealth, and
    // drops the shield it touched. A screen clear below takes the same health but leaves the
    // collider to CheckHealth.
    const bool shield = hit.compareTag(tags::Shield);
    if (shield || hit.compareTag(tags::DroneShield)) {
        removeOwnCollider();
        currentHealth -= kContactDamage;
        dropShieldOf(hit, !shield);
        return;
    }
    if (hit.compareTag(tags::ScreenClear)) currentHealth -= kContactDamage;
}

// Tints the enemy, restores it after `time`, and removes the bullet after 4 * `time` in all. The
// bullet is held by handle because it may be gone before the last wait ends.
engine::Routine EnemyHealth::HitFlash(float time, engine::Handle<engine::Object> bullet) {
    const engine::Color flash = BackgroundManager::GetInvertColor();
    // Reduce flashing: a hit only tints the enemy a little towards the contrast colour,
    // so a stream of hits does not blink it dark and light.
    const float strength = ComfortSettings::reduceFlashing ? kSoftHitFlash : 1.0f;
    // The parameter hides the component's time(), hence `this->`. A flashSpeed of 30 at 60 frames
    // a second gives k = 0.5, halfway to the flash colour; the cap at 1 keeps a long frame from
    // overshooting.
    const float k = std::min(1.0f, static_cast<float>(flashSpeed) * this->time().deltaTime) * strength;
    auto paint = [this](auto&& colourOf) {
        if (!scriptIsAttachedtoChild) {
            if (auto* body = bodySprite()) body->color = colourOf(body->color);
            return;
        }
        for (int i = 0; i < numChildren; ++i)
            if (engine::Object* c = groupChild(i))
                if (auto* s = c->getComponent<engine::SpriteRenderer>()) s->color = colourOf(s->color);
    };
    paint([&](engine::Color c) { return engine::lerp(c, flash, k); });
    co_await engine::wait(time);
    // Goes back to the colour stored at creation, not the one found when this flash began: with
    // overlapping hits that one could already be tinted, and the tint would stay.
    paint([this](engine::Color) { return originalEnemyColor; });
    co_await engine::wait(3 * time);
    if (engine::Object* b = bullet.get()) world().destroy(*b);
}

// Runs again on every frame of the fade. For a group, the death of one part takes the colliders of
// all its parts, since they fade together.
void EnemyHealth::CheckHealth() {
    if (currentHealth > 0) return;
    removeOwnCollider();
    if (scriptIsAttachedtoChild)
        for (int i = 0; i < numChildren; ++i)
            if (engine::Object* c = groupChild(i)) removeCollider(world(), *c);

    // The inner circle's sprite goes with the first pass, so the death counts once however
    // many lethal hits arrived.
    if (engine::SpriteRenderer* inner = innerCircleSprite()) {
        world().destroy(*inner);
        // The integer draw leaves out its upper end, as playClip's indexing also needs, so it adds
        // -1, 0, 1 or 2. It is stored back so that the score, the combo and the floating text all
        // show the same number.
        pointsAllocated += random().range(-1, 3);
        Stats::addScore(pointsAllocated);
        SideBorder::comboValue += pointsAllocated;
        // The guns go at once instead of with the body, which still has its fade to play.
        for (const char* gun : {"ShooterR", "ShooterL", "Shooter"})
            if (engine::Object* g = object().findChild(gun)) world().destroy(*g);
        if (object().findChild("EmptyBomber"))
            if (engine::Object* bomber = object().findChild("outercircle/Bomber")) world().destroy(*bomber);
        playClip(deathSound);
        Stats::enemiesDestroyed += 1;
        CreatePowerupsAndDiamonds();
    }
    DeathAnim();
}

void EnemyHealth::CreatePowerupsAndDiamonds() {
    const engine::Vec3 at = object().position();
    if (engine::Object* diamond = reward.get()) {
        for (int i = 0; i < numDiamondRewards; ++i) {
            const float a = random().range(-diamondSpawnRange, diamondSpawnRange);
            const float b = random().range(-diamondSpawnRange, diamondSpawnRange);
            world().instantiate(*diamond, engine::Vec3{at.x + a, at.y + b, 0}, engine::Quat::identity());
        }
    } else if (numDiamondRewards > 0) {
        reportOnce(reportedDrops_, "no reward template; no diamonds dropped");
    }

    // A template cannot name a scene object: unset, the manager is the run's "GameManager".
    PowerUpManager* manager = nullptr;
    engine::Object* m = powerUpManager.isNull() ? world().find(names::GameManager) : powerUpManager.get();
    if (m) manager = m->getComponent<PowerUpManager>();
    if (manager) manager->EnemyDestroyed(enemyName, at);
    else reportOnce(reportedManager_, "no power-up manager; kills are not reported to it");

    // Drawn before either condition is tested, so a missing passive power-up does not shift the
    // random numbers that follow. The draw starts at 0.1, so odds of 0 never pay, while odds of
    // 100 always do.
    const float passiveDraw = random().range(0.1f, 100.0f);
    if (PlayerShipManager::passivePUOdds >= passiveDraw && PlayerShipManager::passivePowerUp)
        world().instantiate(*PlayerShipManager::passivePowerUp, at, engine::Quat::identity());

    if (engine::Object* textTemplate = scoreTextObject.get()) {
        engine::Object& copy = world().instantiate(*textTemplate, at);
        if (auto* text = copy.getComponentInChildren<engine::Text>(true)) text->setText("+" + std::to_string(pointsAllocated));
    }
}

void EnemyHealth::DeathAnim() {
    const float dt = time().deltaTime;
    if (!scriptIsAttachedtoChild) {
        engine::SpriteRenderer* body = bodySprite();
        if (!body) {
            // Nothing to fade: leave at once.
            world().destroy(object());
            return;
        }
        body->color = engine::lerp(body->color, engine::Color::clear(), std::min(1.0f, 8 * dt));
        engine::Object& b = body->object();
        // The size is kept on the first pass only, so the swelling heads for a fixed target and
        // not one that grows with the sprite.
        if (ghostFrom_.empty()) ghostFrom_.push_back(b.localScale());
        b.setLocalScale(engine::lerp(b.localScale(), ghostFrom_[0] * kGhostSwell, std::min(1.0f, 4 * dt)));
        if (body->color.a <= kGoneAlpha) world().destroy(object());
        return;
    }
    engine::Object* group = parent.get();
    if (!group) return;
    bool faded = numChildren <= 0;
    if (ghostFrom_.empty())
        for (int i = 0; i < numChildren; ++i) {
            engine::Object* c = groupChild(i);
            // A missing part still gets an entry, so that the index into ghostFrom_ stays the
            // child's index.
            ghostFrom_.push_back(c ? c->localScale() : engine::Vec3{1, 1, 1});
        }
    // Stops at the first sprite that has faded out, and that one is enough to remove the whole
    // group, even if other parts are still faintly visible.
    for (int i = 0; i < numChildren && !faded; ++i) {
        engine::Object* c = groupChild(i);
        if (!c) continue;
        if (auto* s = c->getComponent<engine::SpriteRenderer>()) {
            s->color = engine::lerp(s->color, engine::Color::clear(), std::min(1.0f, 5 * dt));
            const std::size_t at = static_cast<std::size_t>(i);
            const engine::Vec3 to = (at < ghostFrom_.size() ? ghostFrom_[at] : c->localScale()) * kGhostSwell;
            c->setLocalScale(engine::lerp(c->localScale(), to, std::min(1.0f, 6 * dt)));
            faded = s->color.a <= kGoneAlpha;
        }
    }
    if (faded) world().destroy(*group);
}

}  // namespace vorsilt
