#pragma once
// An enemy's hit points: damage from the player's projectiles and shields, the health
// colour of its inner circle, the hit flash, and the death sequence with its drops.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
class SpriteRenderer;
}

namespace vorsilt {

class EnemyHealth : public engine::Component {
public:
    // Settings.
    int startingHealth = 100;      // cap on hit points; raised once at creation by the run's age
    float scalingDivider = 9;      // seconds of run age per extra point of startingHealth
    int pointsAllocated = 15;      // base score; the death adds -1..+2
    int numDiamondRewards = 2;
    engine::Handle<engine::Object> scoreTextObject;  // floating "+N" text (carries a Text)
    float diamondSpawnRange = 0.6f;
    int voidRushBeforeDiffJump = 8;  // run age (whole seconds) after which the jump applies
    float difficultyJumpHealthMultiplier = 1.1f;
    engine::Handle<engine::AudioSource> source;
    std::vector<std::string> hitSound;    // clip names, one picked per hit
    std::vector<std::string> deathSound;  // clip names, one picked at death
    engine::Handle<engine::Object> reward;          // the diamond pickup
    engine::Handle<engine::Object> powerUpManager;  // carries the PowerUpManager

    // Run-time state.
    float currentHealth = 100;
    std::string enemyName;
    bool scriptIsAttachedtoChild = false;  // grouped enemy
    float flashLength = 0.05f;
    int flashSpeed = 20;
    engine::Color originalEnemyColor;
    engine::Handle<engine::Object> parent;  // the group object of a grouped enemy
    int numChildren = 0;
    float hueChangeValue = 0.0085f;

    // Damage that removes a whole enemy (shields, the screen-clearing blast).
    static constexpr float kContactDamage = 500;
    static constexpr float kSoftHitFlash = 0.25f;  // of the hit flash, with "Reduce flashing"

    // Death check; runs every frame.
    void CheckHealth();
    // Adds `amount`, caps to startingHealth and recolours the inner circle.
    void AdjustHealth(int amount);
    void BulletDamage(const std::string& bulletName);
    // Damage of one projectile of that name when a plain bullet does `d`.
    static float damageFor(const std::string& bulletName, float d);
    engine::Routine HitFlash(float time, engine::Handle<engine::Object> bullet);
    void CreatePowerupsAndDiamonds();
    void DeathAnim();
    // Hit points of an enemy created at `runAge` seconds with these settings, before the
    // cap of the first frame.
    static int scaledStartingHealth(int startingHealth, float scalingDivider, int voidRushBeforeDiffJump,
                                    float difficultyJumpHealthMultiplier, double runAge);
    // Standard HSV to RGB (hue a fraction of a full turn), alpha 1.

    void onCreate() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<EnemyHealth>& r);

private:
    engine::SpriteRenderer* innerCircleSprite() const;
    engine::SpriteRenderer* bodySprite() const;  // stand-alone: the sprite of child 1
    engine::Object* groupChild(int i) const;     // grouped: child i of the group, or null
    void removeOwnCollider();
    void playClip(const std::vector<std::string>& clips);
    void reportOnce(bool& flag, const char* problem);

    std::vector<engine::Vec3> ghostFrom_;  // the dying sprites' scales when the fade began
    bool reportedNoInnerCircle_ = false;
    bool reportedNoBody_ = false;
    bool reportedDrops_ = false;
    bool reportedManager_ = false;
};

}  // namespace vorsilt
