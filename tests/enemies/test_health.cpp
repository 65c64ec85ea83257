// Enemy health: hit points from the run's age, damage by projectile, the hit flash, the
// death sequence (once, whatever arrives in one step), its drops, and the fade-out, for
// stand-alone and grouped enemies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "enemies/enemy_health.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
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

using namespace engine;
using namespace vorsilt;

namespace {

// Seconds per frame at 60 frames per second, so a frame count converts directly to world time:
// 1824 frames are 30.4 s.
constexpr double kFrame = 1.0 / 60;
// Green starts at 0.2, far from white, which leaves room for the hit flash to show in that
// channel.
const Color kBody{0.9f, 0.2f, 0.3f, 1};

// Counts exact name matches, so spawned copies need their "(Clone)" suffix. Objects already marked
// destroyed are skipped, as they can still be in the scene's list.
int countNamed(World& w, const std::string& name) {
    int n = 0;
    for (const auto& o : w.scene().objects())
        if (o->name == name && !o->isDestroyed()) ++n;
    return n;
}

// Gives the first live match in scene order, or null when there is none, so callers have to check
// before using it.
Object* findLive(World& w, const std::string& name) {
    for (const auto& o : w.scene().objects())
        if (o->name == name && !o->isDestroyed()) return o.get();
    return nullptr;
}

// Builds a small world holding one enemy template, its reward and score text templates, and the
// power-up manager object. A test adjusts the template through `health`, makes a live copy with
// spawn(), and runs a frame so the copy is set up. It then either hits the copy with shoot() and
// contactFrame(), or writes currentHealth directly and lets the next frame carry out the death.
// Results are read from the scene, the store and the static Stats and SideBorder values.
class HealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The score, kill count and combo are static and outlive a World, while the tests compare
        // them with absolute values such as one kill, so they have to start fresh.
        resetSharedState();
        PlayerShooting::bulletDamage = 1;
        BackgroundManager::BGColor = Color::black();  // a dark theme: the flash is white
        AudioClip clip;
        clip.name = "hit";
        clip.samples.assign(480, 0.1f);
        // The key must match the name that the pitch test puts in hitSound.
        world.system<AudioSystem>()->library()["hit"] = std::make_shared<const AudioClip>(clip);

        world.beginBuild();
        Object& gm = world.createObject("GameManager");
        manager = &gm.addComponent<PowerUpManager>();

        diamond = &world.createTemplate("Diamond");
        Object& text = world.createTemplate("ScoreText");
        text.addComponent<Text>();
        scoreText = &text;

        enemy = &world.createTemplate("Spinners");
        enemy->setTag(tags::Enemy);
        enemy->addComponent<CircleCollider>().radius = 0.5f;
        // Creation order matters: the inner circle becomes child 0 and the body child 1, and the
        // enemy's body sprite is looked up by that index.
        Object& inner = world.createObject("innercircle", enemy);
        inner.addComponent<SpriteRenderer>();
        Object& body = world.createObject("body", enemy);
        body.addComponent<SpriteRenderer>().color = kBody;
        health = &enemy->addComponent<EnemyHealth>();
        // With bulletDamage at 1, ten plain bullets kill a freshly spawned enemy; the hit counts
        // in the tests below rest on these two values.
        health->startingHealth = 10;
        health->reward = diamond;
        health->scoreTextObject = scoreText;
        health->powerUpManager = &gm;
        world.endBuild();
        world.frame(kFrame);
    }

    // A stand-alone enemy carries EnemyHealth on its root, a grouped one on a child, hence the
    // second lookup. The template must have one somewhere, because the result is dereferenced
    // unchecked.
    EnemyHealth& spawn(Object& templ, Vec3 at = {0, 0, 0}) {
        Object& e = world.instantiate(templ, at);
        EnemyHealth* h = e.getComponent<EnemyHealth>();
        if (!h) h = e.getComponentInChildren<EnemyHealth>(true);
        return *h;
    }

    // A player projectile placed on the enemy: it touches on the next physics step.
    Object& shoot(const std::string& name, Vec3 at = {0, 0, 0}) {
        // The name selects the damage factor and the tag marks the object as a player projectile.
        // The collider, upward velocity and "Particles" child are there so that a test can see
        // them removed or zeroed by the hit.
        Object& b = world.createObject(name);
        b.setTag(tags::PlayerBullets);
        b.setPosition(at);
        b.addComponent<CircleCollider>().radius = 0.1f;
        // In a 0.02 s step this moves the projectile 0.06 units, well inside the 0.6 at which its
        // circle and the enemy's stop overlapping.
        b.addComponent<Rigidbody>().velocity = {0, 3};
        b.addComponent<SpriteRenderer>();
        world.createObject("Particles", &b);
        return b;
    }

    // A frame that holds exactly one physics step, in which new projectiles touch.
    void contactFrame() { world.frame(0.02); }

    World world;
    PowerUpManager* manager = nullptr;
    // These point at templates owned by the world, not at live enemies.
    Object* enemy = nullptr;
    Object* diamond = nullptr;
    Object* scoreText = nullptr;
    // The template's component: a change here reaches copies spawned afterwards, while earlier
    // copies keep their values.
    EnemyHealth* health = nullptr;
};

}  // namespace

// The arguments after the starting value are the age divider, the threshold in seconds, the jump
// factor and the age. At 8.9 s the result is still 20 despite the threshold of 8, which fits an
// age counted in whole seconds: 8 is not past 8, and 8/9 adds nothing. At 18.5 s, 20 + 18/9 = 22,
// and trunc(1.1 x 22) = 24 makes 46.
TEST(EnemyHealthRules, HitPointsGrowWithRunAgeAndJumpPastTheThreshold) {
    struct Case {
        int starting;
        double age;
        int expected;
    };
    // 20 at 30.4 s: 20 + 30/9 = 23, then the jump adds trunc(1.1 x 23) = 25.
    const Case cases[] = {{20, 5.9, 20}, {20, 8.9, 20}, {20, 18.5, 46}, {20, 30.4, 48}, {100, 0, 100}, {15, 120, 58}};
    for (const Case& c : cases)
        EXPECT_EQ(EnemyHealth::scaledStartingHealth(c.starting, 9, 8, 1.1f, c.age), c.expected) << "age " << c.age;
    // A divider of 0 leaves the age term out instead of overflowing.
    EXPECT_EQ(EnemyHealth::scaledStartingHealth(20, 0, 100, 1.1f, 30), 20);
}

TEST(EnemyHealthRules, DamageByProjectileNameBombsBeforeSuperBombs) {
    struct Case {
        const char* name;
        float factor;
    };
    // The last bomb name contains both "PlayerBombs" and "SuperPlayerBomb", so the order of the
    // checks decides: with a base of 2.5 it must give 10, not 30. An empty name falls back to the
    // plain factor of 1.
    const Case cases[] = {
        {"PlayerBullet(Clone)", 1},      {"PlayerBombs(Clone)", 4},       {"PlayerRocket(Clone)", 2},
        {"SuperPlayerMissile(Clone)", 5}, {"SuperPlayerLaser(Clone)", 5}, {"SuperPlayerBomb(Clone)", 12},
        {"SuperPlayerBombs(Clone)", 4},  // also contains "PlayerBombs"
        {"", 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(EnemyHealth::damageFor(c.name, 2.5f), 2.5f * c.factor) << c.name;
}

TEST(EnemyHealthRules, HealthColourRunsFromMagentaToRed) {
    struct Case {
        float hue;
        Color expected;
    };
    // At saturation 0.99 and value 0.85 the weakest channel is 0.85 x 0.01 = 0.0085. Hue 0.85 lies
    // 0.1 into the last sixth of the circle, so blue is 0.85 x (1 - 0.99 x 0.1) = 0.76585.
    const Case cases[] = {
        {0.85f, {0.85f, 0.0085f, 0.76585f}},  // 100 hit points
        {0.0f, {0.85f, 0.0085f, 0.0085f}},    // nearly dead
        {1.0f / 3, {0.0085f, 0.85f, 0.0085f}},
        {0.5f, {0.0085f, 0.85f, 0.85f}},
    };
    for (const Case& c : cases) {
        Color got = engine::hsvToRgb({c.hue, 0.99f, 0.85f});
        EXPECT_NEAR(got.r, c.expected.r, 1e-4f) << c.hue;
        EXPECT_NEAR(got.g, c.expected.g, 1e-4f) << c.hue;
        EXPECT_NEAR(got.b, c.expected.b, 1e-4f) << c.hue;
        EXPECT_EQ(got.a, 1.0f);
    }
}

TEST_F(HealthTest, CreationAgeSetsHitPointsCappedAtAHundred) {
    health->startingHealth = 20;
    // SetUp has already run one frame, which makes the age about 30.42 s, still 30 whole seconds.
    world.frames(1824, kFrame);  // 30.4 s
    EnemyHealth& old = spawn(*enemy);
    health->startingHealth = 250;
    // The cap applies to the copy's hit points, so a setting of 250 ends at 100 however much age
    // would add.
    EnemyHealth& big = spawn(*enemy, {2, 0, 0});
    world.frame(kFrame);
    EXPECT_EQ(old.startingHealth, 48);
    EXPECT_FLOAT_EQ(old.currentHealth, 48);
    EXPECT_FLOAT_EQ(big.currentHealth, 100);
    EXPECT_EQ(health->startingHealth, 250) << "the template keeps its own setting";
    // The inner circle shows the health as hue.
    Color inner = old.object().findChild("innercircle")->getComponent<SpriteRenderer>()->color;
    // A hit point is worth 0.0085 of hue, so 48 points give 0.408 and the full 100 give 0.85, the
    // magenta end of the scale.
    Color want = engine::hsvToRgb({0.0085f * 48, 0.99f, 0.85f});
    EXPECT_NEAR(inner.r, want.r, 1e-5f);
    EXPECT_NEAR(inner.g, want.g, 1e-5f);
    EXPECT_NEAR(inner.b, want.b, 1e-5f);
}

TEST_F(HealthTest, HitsNeededPerProjectileKind) {
    struct Case {
        const char* name;
        int hits;
    };
    // Ten hit points against damage 1, 4, 2, 5 and 12 per hit: three bombs make 12 and two
    // missiles exactly 10. The whole test lasts about half a second, too short for age to add hit
    // points.
    const Case cases[] = {{"PlayerBullet", 10}, {"PlayerBombs", 3}, {"PlayerRocket", 5}, {"SuperPlayerMissile", 2},
                          {"SuperPlayerBomb", 1}};
    float x = 0;
    for (const Case& c : cases) {
        // Three units between enemies keep a projectile from touching the ones left over from
        // earlier cases, which may still be fading.
        x += 3;
        EnemyHealth& h = spawn(*enemy, {x, 0, 0});
        world.frame(kFrame);
        for (int i = 0; i < c.hits; ++i) {
            // Checked before a shot, this fails if the enemy dies too early; the check after the
            // loop fails if it dies too late. Together they fix the exact count.
            EXPECT_GT(h.currentHealth, 0) << c.name << " died after " << i << " hits";
            Object& b = shoot(c.name, {x, 0, 0});
            contactFrame();
            // Without its collider the projectile cannot strike again in a later step. It can
            // still be inspected here because its removal comes about 0.2 s after the hit.
            EXPECT_EQ(b.getComponent<Collider>(), nullptr) << c.name << " hit " << i << ": a projectile that hit loses its collider";
            EXPECT_EQ(b.getComponent<Rigidbody>()->velocity.x, 0);
            EXPECT_EQ(b.getComponent<Rigidbody>()->velocity.y, 0);
            EXPECT_EQ(b.findChild("Particles"), nullptr);
        }
        EXPECT_LE(h.currentHealth, 0) << c.name;
    }
}

TEST_F(HealthTest, HitFlashesInTheContrastColourAndRemovesTheProjectileLater) {
    EnemyHealth& h = spawn(*enemy);
    world.frame(kFrame);
    // Green goes from 0.2 towards 1, so 0.4 of the way is 0.52. The fraction matches a 0.02 s step
    // out of a 0.05 s flash.
    SpriteRenderer* body = h.object().child(1)->getComponent<SpriteRenderer>();
    // A handle rather than a reference, since the projectile is destroyed during the test and the
    // handle then reads as false.
    Handle<Object> bullet = &shoot("PlayerBullet");
    contactFrame();
    // 0.4 of the way to white inside a 0.02 s physics step.
    EXPECT_NEAR(body->color.g, kBody.g + (1 - kBody.g) * 0.4f, 1e-4f);
    // The colour shared with SideBorder is the enemy's own body colour, not the brightened one it
    // shows at this moment.
    EXPECT_EQ(SideBorder::enemyHitColor, kBody);
    // Four frames are 0.067 s: the flash is over but the projectile is still there. With the nine
    // further down the total is 0.217 s, just past its removal.
    world.frames(4, kFrame);  // past 0.05 s
    EXPECT_EQ(body->color, kBody);
    EXPECT_TRUE(bullet);
    world.frames(9, kFrame);  // past 0.2 s
    EXPECT_FALSE(bullet);
}

TEST_F(HealthTest, SeveralLethalHitsInOneStepCountOneDeath) {
    // A stored count of 4 shows that a kill adds to the saved value, giving 5, instead of
    // overwriting it with 1.
    world.store().setInt("spinnersdestroyed", 4);
    EnemyHealth& h = spawn(*enemy, {1, 2, 0});
    Handle<Object> dying = &h.object();
    world.frame(kFrame);
    // Three bombs at 12 damage take 36 from 10 hit points. The damage of all three lands, leaving
    // -26, yet the death, its drops and its score must happen once.
    for (int i = 0; i < 3; ++i) shoot("SuperPlayerBomb", {1, 2, 0});
    contactFrame();
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(h.currentHealth, 10 - 36);
    EXPECT_EQ(Stats::enemiesDestroyed, 1);
    EXPECT_EQ(world.store().getInt("spinnersdestroyed"), 5);
    // numDiamondRewards is not set in SetUp, so two diamonds is the component's own default.
    EXPECT_EQ(countNamed(world, "Diamond(Clone)"), 2);
    EXPECT_EQ(countNamed(world, "ScoreText(Clone)"), 1);
    EXPECT_EQ(h.getComponent<Collider>(), nullptr);
    // A kill is worth 15 points plus a random -1 to 2, hence 14 to 17.
    EXPECT_GE(Stats::score, 14);
    EXPECT_LE(Stats::score, 17);
    EXPECT_EQ(SideBorder::comboValue, Stats::score);
    // The fade takes about 1.1 s at 60 frames per second, then the enemy is gone.
    world.frames(55, kFrame);
    EXPECT_TRUE(dying);
    // 55 frames are 0.92 s and these 20 bring it to 1.25 s, on either side of the fade's end. From
    // here `h` may no longer be used, as its object is gone.
    world.frames(20, kFrame);
    EXPECT_FALSE(dying);
    EXPECT_EQ(Stats::enemiesDestroyed, 1);
}

TEST_F(HealthTest, DropsAndTheScoreTextMatchWhatWasAdded) {
    std::set<int> bonuses;
    // Two settings of twelve rounds make the 24 kills checked at the end. Those same 24 random
    // draws must also show all four bonus values, so fewer rounds could make the test fail by
    // chance.
    for (int diamonds : {0, 3}) {
        health->numDiamondRewards = diamonds;
        for (int round = 0; round < 12; ++round) {
            // Leftovers from the previous round would spoil the diamond count, and findLive could
            // return the old score text.
            for (const auto& o : world.scene().objects())
                if (o->name == "Diamond(Clone)" || o->name == "ScoreText(Clone)") world.destroy(*o);
            world.frame(kFrame);
            const int before = Stats::score;
            // The spot moves through x = 0, 1 and 2, so drops placed at the origin or at the last
            // kill would be noticed.
            const Vec3 at{static_cast<float>(round % 3), 1, 0};
            EnemyHealth& h = spawn(*enemy, at);
            // Written before the enemy's first frame, which must then carry out the death, scoring
            // and drops in one go.
            h.currentHealth = -1;
            world.frame(kFrame);
            const int added = Stats::score - before;
            bonuses.insert(added - 15);
            EXPECT_EQ(h.pointsAllocated, added);
            Object* text = findLive(world, "ScoreText(Clone)");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->getComponent<Text>()->text, "+" + std::to_string(added));
            EXPECT_EQ(text->position(), at);
            int placed = 0;
            for (const auto& o : world.scene().objects()) {
                if (o->name != "Diamond(Clone)" || o->isDestroyed()) continue;
                ++placed;
                // Diamonds scatter up to 0.6 units from the enemy on each axis; the extra 1e-5
                // absorbs float rounding.
                EXPECT_LE(std::fabs(o->position().x - at.x), 0.6f + 1e-5f);
                EXPECT_LE(std::fabs(o->position().y - at.y), 0.6f + 1e-5f);
            }
            EXPECT_EQ(placed, diamonds);
        }
    }
    EXPECT_EQ(bonuses, (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(world.store().getInt("spinnersdestroyed"), 24) << "every kill is reported, with or without diamonds";
    // At the 32-bit limit the score stops there.
    Stats::score = std::numeric_limits<int>::max() - 1;
    // One point of room is left and the smallest award is 14, so a plain int addition would
    // overflow, which is undefined behaviour in C++.
    spawn(*enemy, {0, 1, 0}).currentHealth = -1;
    world.frame(kFrame);
    EXPECT_EQ(Stats::score, std::numeric_limits<int>::max());
}

TEST_F(HealthTest, ShipPassiveDropFollowsItsOdds) {
    world.beginBuild();
    PlayerShipManager::passivePowerUp = &world.createTemplate("Passive");
    world.endBuild();
    struct Case {
        float odds;
        int drops;
    };
    // The odds are a percentage. 0 and 100 are the two values whose outcome does not depend on
    // chance, so exact counts can be expected.
    for (const Case& c : {Case{0, 0}, Case{100, 20}}) {
        PlayerShipManager::passivePUOdds = c.odds;
        for (int i = 0; i < 20; ++i) {
            // Exactly 0 hit points already counts as dead.
            spawn(*enemy, {0, 0, 0}).currentHealth = 0;
            world.frame(kFrame);
        }
        EXPECT_EQ(countNamed(world, "Passive(Clone)"), c.drops) << "odds " << c.odds;
        for (const auto& o : world.scene().objects())
            if (o->name == "Passive(Clone)") world.destroy(*o);
        world.frame(kFrame);
    }
}

TEST_F(HealthTest, AnEnemyRocketHitByABulletStopsPowering) {
    LogCapture quiet;  // the rocket finds nothing to chase here
    EnemyHealth& h = spawn(*enemy);
    Rocket& rocket = h.object().addComponent<Rocket>();
    world.frame(kFrame);
    // Proves the rocket had a speed to lose; otherwise the zero after the hit would mean nothing.
    ASSERT_GT(rocket.MaxSpeed, 0);
    shoot("PlayerBullet");
    contactFrame();
    EXPECT_EQ(rocket.MaxSpeed, 0);
}

TEST_F(HealthTest, ContactWithShieldsAndTheBlastTakesFiveHundred) {
    LogCapture quiet;  // rings with no ship in the scene say so
    struct Case {
        const char* tag;
        bool losesCollider;
    };
    // The flag tells whether the contact itself strips the enemy's collider. Both shields do so at
    // once, while the screen-clearing blast deals the same damage and leaves the collider to the
    // death. Enemy bullets do nothing to an enemy.
    const Case cases[] = {{tags::Shield, true}, {tags::DroneShield, true}, {tags::ScreenClear, false},
                          {tags::EnemyBullets, false}};
    float x = 0;
    for (const Case& c : cases) {
        x += 3;
        health->startingHealth = 100;
        EnemyHealth& h = spawn(*enemy, {x, 0, 0});
        world.frame(kFrame);
        // Switched off (as a shielded enemy is), it still takes contacts but does not die yet.
        h.setEnabled(false);
        Object& other = world.createObject(std::string("Touch") + c.tag);
        other.setTag(c.tag);
        other.setPosition({x, 0, 0});
        other.addComponent<CircleCollider>();
        // Wrapping one side in std::string compares the text; two const char* would compare
        // addresses. The ring stays null for the other tags, which skips its check below.
        Shield* ring = c.tag == std::string(tags::Shield) ? &other.addComponent<Shield>() : nullptr;
        DroneShield* droneRing = c.tag == std::string(tags::DroneShield) ? &other.addComponent<DroneShield>() : nullptr;
        contactFrame();
        const bool ignored = std::string(c.tag) == tags::EnemyBullets;
        // 100 - 500 = -400: the damage is not clamped at zero.
        EXPECT_FLOAT_EQ(h.currentHealth, ignored ? 100 : -400) << c.tag;
        EXPECT_EQ(h.getComponent<Collider>() == nullptr, c.losesCollider) << c.tag;
        if (ring) {
            EXPECT_TRUE(ring->breaking());
        }
        if (droneRing) {
            EXPECT_TRUE(droneRing->dropped());
        }
        // Switching the component back on lets the next frame act on the negative hit points, so
        // the death and its count come only now.
        h.setEnabled(true);
        world.frame(kFrame);
        EXPECT_EQ(h.getComponent<Collider>() == nullptr, !ignored) << c.tag << ": the death removes it";
    }
    // Three of the four contacts kill; the enemy touched by an enemy bullet lives on.
    EXPECT_EQ(Stats::enemiesDestroyed, 3);
}

TEST_F(HealthTest, HitSoundPitchFollowsTheCombo) {
    struct Case {
        int combo;
        float perHit;
    };
    // Up to a combo of 100 the pitch rises by 0.00075 per combo point: 40 gives 0.03 and 100 gives
    // 0.075. At 101 the direction turns and a hit lowers the pitch.
    const Case cases[] = {{40, 0.03f}, {100, 0.075f}, {101, -0.0075f}};
    float x = 0;
    for (const Case& c : cases) {
        x += 3;
        EnemyHealth& h = spawn(*enemy, {x, 0, 0});
        auto& src = h.object().addComponent<AudioSource>();
        h.source = &src;
        h.hitSound = {"hit"};
        world.frame(kFrame);
        SideBorder::comboValue = c.combo;
        // Two hits show that the steps add up, as in 1 + 2 x 0.03 = 1.06. The enemy survives both,
        // so no kill alters the combo in between.
        for (int i = 0; i < 2; ++i) {
            shoot("PlayerBullet", {x, 0, 0});
            contactFrame();
        }
        EXPECT_NEAR(src.pitch, 1 + 2 * c.perHit, 1e-5f) << "combo " << c.combo;
    }
}

TEST_F(HealthTest, WithoutTheInnerCircleSpriteNothingIsCountedButTheEnemyStillLeaves) {
    world.beginBuild();
    Object& bare = world.createTemplate("Bare");
    world.createObject("innercircle", &bare);  // no sprite
    world.createObject("body", &bare).addComponent<SpriteRenderer>().color = kBody;
    bare.addComponent<EnemyHealth>().powerUpManager = manager->objectPtr();
    // With the inner circle as its sole child there is no child 1, which is where the body sprite
    // is expected.
    Object& headless = world.createTemplate("NoBody");
    world.createObject("innercircle", &headless).addComponent<SpriteRenderer>();
    headless.addComponent<EnemyHealth>().powerUpManager = manager->objectPtr();
    world.endBuild();

    LogCapture log;
    Handle<Object> a = &spawn(bare).object();
    Handle<Object> b = &spawn(headless, {3, 0, 0}).object();
    world.frame(kFrame);
    EXPECT_EQ(log.count("no \"innercircle\" child with a sprite"), 1);
    EXPECT_EQ(log.count("no body sprite on child 1"), 1);
    a->getComponent<EnemyHealth>()->currentHealth = 0;
    b->getComponent<EnemyHealth>()->currentHealth = 0;
    // 1.5 s, longer than the fade of about 1.1 s, so both enemies must have left even though each
    // lacks a sprite.
    world.frames(90, kFrame);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    // Only the enemy with an inner circle counted.
    EXPECT_EQ(Stats::enemiesDestroyed, 1);
    EXPECT_EQ(world.store().getInt("baredestroyed"), 0);
    // The store key is the template's name in lower case, without "(Clone)", followed by
    // "destroyed".
    EXPECT_EQ(world.store().getInt("nobodydestroyed"), 1);
    EXPECT_EQ(log.count("no \"innercircle\" child with a sprite"), 1) << "logged once, not every frame";
}

TEST_F(HealthTest, GroupedEnemyReportsTheGroupAndFadesItOut) {
    world.beginBuild();
    Object& group = world.createTemplate("Snakes");
    for (int i = 0; i < 3; ++i) {
        Object& part = world.createObject("part" + std::to_string(i), &group);
        // Parts stand 1 unit apart, so a bullet on part 0 touches that part alone: the two radii
        // add up to 0.4.
        part.setLocalPosition({static_cast<float>(i), 0, 0});
        part.addComponent<SpriteRenderer>().color = kBody;
        part.addComponent<CircleCollider>().radius = 0.3f;
        // One part holds the health for the whole group, and its parent supplies the name, the
        // child count and the parts to flash and fade.
        if (i == 0) {
            world.createObject("innercircle", &part).addComponent<SpriteRenderer>();
            auto& h = part.addComponent<EnemyHealth>();
            h.startingHealth = 4;
            h.powerUpManager = manager->objectPtr();
        }
    }
    world.endBuild();
    EnemyHealth& h = spawn(group, {-3, 0, 0});
    // Taken while the group is alive, to show later that the parent itself leaves and not just the
    // part that held the health.
    Handle<Object> snake = h.object().parent();
    world.frame(kFrame);
    EXPECT_TRUE(h.scriptIsAttachedtoChild);
    EXPECT_EQ(h.enemyName, "Snakes(Clone)");
    EXPECT_EQ(h.numChildren, 3);

    shoot("PlayerBullet", {-3, 0, 0});
    contactFrame();
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(snake->child(i)->getComponent<SpriteRenderer>()->color.g, kBody.g) << "part " << i << " flashes";

    h.currentHealth = 0;
    world.frame(kFrame);
    // A part that kept its collider could still be touched while the group fades.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(snake->child(i)->getComponent<Collider>(), nullptr) << "part " << i;
    EXPECT_EQ(world.store().getInt("snakesdestroyed"), 1);
    world.frames(150, kFrame);
    EXPECT_FALSE(snake);
    EXPECT_EQ(Stats::enemiesDestroyed, 1);
}

// A dying enemy's fading ghost swells a little and stops there: growing by a share of its
// present size every frame, it reached some sixty times the enemy's size before it faded.
TEST_F(HealthTest, TheDyingGhostStaysNearTheEnemysSize) {
    struct Case {
        const char* name;
        bool grouped;
    };
    for (const Case c : {Case{"stand-alone", false}, Case{"grouped", true}}) {
        SCOPED_TRACE(c.name);
        Object* templ = enemy;
        if (c.grouped) {
            world.beginBuild();
            templ = &world.createTemplate(std::string("Group") + c.name);
            for (int i = 0; i < 2; ++i) {
                Object& part = world.createObject("part" + std::to_string(i), templ);
                part.addComponent<SpriteRenderer>().color = kBody;
                if (i == 0) {
                    world.createObject("innercircle", &part).addComponent<SpriteRenderer>();
                    part.addComponent<EnemyHealth>().powerUpManager = manager->objectPtr();
                }
            }
            world.endBuild();
        }
        EnemyHealth& h = spawn(*templ);
        // What must disappear is the whole enemy: the parent for a group, the object with the
        // component otherwise.
        Handle<Object> dying = c.grouped ? Handle<Object>(h.object().parent()) : Handle<Object>(&h.object());
        // In the group this is the part without EnemyHealth, so the swelling is seen to reach the
        // other members too.
        Object* ghost = c.grouped ? dying->child(1) : h.object().findChild("body");
        ASSERT_NE(ghost, nullptr);
        const float before = ghost->localScale().x;
        world.frame(kFrame);
        h.currentHealth = 0;
        float largest = 0;
        // The ghost may be destroyed before the enemy is, so it is read through a handle that is
        // tested on each frame.
        Handle<Object> watched = ghost;
        // The limit of 300 frames, 5 s, ends the loop if the enemy never leaves, and the check on
        // `dying` then reports it.
        for (int i = 0; i < 300 && dying; ++i) {
            world.frame(kFrame);
            if (watched) largest = std::max(largest, watched->localScale().x);
        }
        EXPECT_FALSE(dying) << "the ghost still fades out and leaves";
        EXPECT_GT(largest, before) << "it still swells";
        // The bound is relative to the starting scale: a ghost at scale 1 may reach 1.5, with a
        // little slack for rounding.
        EXPECT_LE(largest, 1.5f * before + 1e-4f);
    }
}
