// Enemy shields (the rhythm, swallowing shots, a kill through the enemy's own collider) and
// the visual tells (shadow blinks, the red tint, the colour cycle, the colour lock).
#include <gtest/gtest.h>

#include "enemies/darter_shadow.h"
#include "enemies/enemy_health.h"
#include "enemies/enemy_shield.h"
#include "enemies/enemy_shield_activater.h"
#include "enemies/inside_gradient_blink.h"
#include "enemies/shadow_color.h"
#include "enemies/shadowblink.h"
#include "enemy_test_rig.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "run/player_shooting.h"
#include "run/stats.h"

using namespace engine;
using namespace vorsilt;
using vorsilt::testing::EnemyRig;

namespace {

// A shielded enemy: its own small collider, and a larger shield ring around it.
struct ShieldRig : EnemyRig {
    Object* enemy = nullptr;
    Object* shield = nullptr;
    EnemyHealth* health = nullptr;
    EnemyShieldActivater* activater = nullptr;
    // Builds the enemy while dormant and activates it last, so the activater starts with its times
    // and its shield object set.
    ShieldRig() {
        enemy = &dormant("ShieldedSpinner", {0, 3, 0});
        world.createObject("innercircle", enemy).addComponent<SpriteRenderer>();
        world.createObject("Body", enemy).addComponent<SpriteRenderer>();
        shield = &world.createObject("enemyshield", enemy);
        // The shield starts switched off, so when a test finds it up, the activater has raised it.
        shield->setActive(false);
        animator(*shield);
        shield->addComponent<AudioSource>().clip = kClip;
        // Radius 1 against the body's 0.3 leaves a ring in which a shot touches the shield alone.
        shield->addComponent<CircleCollider>().radius = 1;
        shield->addComponent<EnemyShield>();
        enemy->addComponent<CircleCollider>().radius = 0.3f;
        health = &enemy->addComponent<EnemyHealth>();
        activater = &enemy->addComponent<EnemyShieldActivater>();
        activater->timeActive = 2;
        activater->timeInactive = 3;
        activater->enemyShield = shield;
        enemy->setActive(true);
    }
    bool up() const { return shield->activeSelf(); }
    // A motionless shot: it hits whatever it is placed on, so the position alone decides which
    // colliders it meets.
    Object& playerShot(Vec3 at) {
        Object& b = world.createObject("PlayerBullet");
        b.setTag(tags::PlayerBullets);
        b.setPosition(at);
        b.addComponent<SpriteRenderer>();
        b.addComponent<CircleCollider>().radius = 0.05f;
        return b;
    }
};

}  // namespace

TEST(EnemyShieldTest, UpForTimeActiveThenDownForTimeInactiveWithHealthSwitchedOpposite) {
    ShieldRig rig;
    rig.frames(1);
    EXPECT_FALSE(rig.up());  // the first frame arms it
    struct Sample {
        double t;
        bool up;
    };
    // Two seconds up and three down switch the shield at about 2, 5 and 7 s. The samples sit 0.05
    // to 0.1 s on either side of each switch, so a drift in the rhythm shows.
    for (Sample s : {Sample{0.05, true}, Sample{1.95, true}, Sample{2.1, false}, Sample{4.95, false},
                     Sample{5.1, true}, Sample{6.95, true}, Sample{7.1, false}}) {
        rig.until(s.t);
        EXPECT_EQ(rig.up(), s.up) << "at " << s.t;
        EXPECT_EQ(rig.health->enabled(), !s.up) << "at " << s.t;
    }
}

TEST(EnemyShieldTest, ShotTouchingOnlyTheRaisedShieldVanishesWithoutDamage) {
    ShieldRig rig;
    rig.until(0.5);
    ASSERT_TRUE(rig.up());
    // The shot is 0.8 from the centre: inside the ring's 1, but beyond the 0.35 at which it would
    // touch the body (0.3 + 0.05). The handle turns empty when the shot is destroyed, so it can
    // still be tested afterwards.
    Handle<Object> shot = &rig.playerShot({0.8f, 3, 0});  // inside the ring, clear of the body
    rig.frames(2);
    EXPECT_FALSE(shot);
    EXPECT_FLOAT_EQ(rig.health->currentHealth, 100);
    // The shield itself reports the hit, through its animator flag and its sound.
    EXPECT_TRUE(rig.shield->getComponent<Animator>()->getBool("hit"));
    EXPECT_TRUE(rig.shield->getComponent<AudioSource>()->isPlaying());
}

TEST(EnemyShieldTest, KillThroughTheOwnColliderDropsTheShieldAndTheDeathProceeds) {
    ShieldRig rig;
    // More than the 100 health the enemy starts with, so a single shot kills.
    PlayerShooting::bulletDamage = 200;
    rig.until(0.5);
    ASSERT_TRUE(rig.up());
    rig.playerShot({0, 3, 0});  // reaches the body too: contacts reach a switched-off health
    rig.frames(2);
    EXPECT_LE(rig.health->currentHealth, 0);
    EXPECT_FALSE(rig.up());
    // The shield's rise had switched health off; it has to be on again for the death to go on and
    // be counted below.
    EXPECT_TRUE(rig.health->enabled());
    rig.frames(2);
    EXPECT_EQ(Stats::enemiesDestroyed, 1);
    // The first raised phase would last until about 2 s, so a shield that is down at 1 s was
    // dropped by the kill and not by the rhythm.
    rig.until(1.0);
    EXPECT_FALSE(rig.shield && rig.up());  // down for good (or gone with the enemy)
}

TEST(EnemyShieldTest, WithoutHealthOrShieldObjectItNeverBreaks) {
    // Created before the rig so that messages from the first frame on are caught.
    LogCapture log;
    EnemyRig rig;
    Object& e = rig.dormant("Bare");
    auto& a = e.addComponent<EnemyShieldActivater>();
    // Phases of 0.2 s fit several switches into the second below, so a warning repeated at each
    // switch would push the count above 1.
    a.timeActive = 0.2f;
    a.timeInactive = 0.2f;
    e.setActive(true);
    rig.until(1);
    // enemyShield is left unset as well, yet only the absent health is reported.
    EXPECT_TRUE(log.contains("EnemyShieldActivater on 'Bare': no EnemyHealth; only the shield blinks"));
    EXPECT_EQ(log.count("EnemyShieldActivater"), 1);
}

namespace {

struct TellRig : EnemyRig {
    Object* o = nullptr;
    SpriteRenderer* sprite = nullptr;
    // The colour is set while the object is dormant, so a component that remembers the original at
    // its start sees c. Tests add their component and then activate the object.
    explicit TellRig(Color c) {
        o = &dormant("Tell");
        sprite = &o->addComponent<SpriteRenderer>();
        sprite->color = c;
    }
    // Runs forward to t before reading, so samples must be taken in rising order of time.
    Color at(double t) {
        until(t);
        return sprite->color;
    }
};

void expectColor(Color got, Color want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 1e-3) << where;
    EXPECT_NEAR(got.g, want.g, 1e-3) << where;
    EXPECT_NEAR(got.b, want.b, 1e-3) << where;
    EXPECT_NEAR(got.a, want.a, 1e-3) << where;
}

}  // namespace

TEST(EnemyTellsTest, NewDarterShadowBlinksTwiceThenStaysVisible) {
    const Color original{0.2f, 0.3f, 0.4f, 0.8f};
    // Hidden means alpha 0 with the other channels untouched, so a blink that also changed the
    // tint would fail.
    const Color hidden{0.2f, 0.3f, 0.4f, 0};
    TellRig rig(original);
    rig.o->addComponent<DarterShadow>();
    rig.o->setActive(true);
    struct Sample {
        double t;
        Color c;
    };
    // The four early samples fall in alternating phases, hidden, visible, hidden, visible; the one
    // at 1.5 s shows that no third blink follows.
    for (Sample s : {Sample{0.07, hidden}, Sample{0.24, original}, Sample{0.39, hidden}, Sample{0.55, original},
                     Sample{1.5, original}})
        expectColor(rig.at(s.t), s.c, "at " + std::to_string(s.t));
}

TEST(EnemyTellsTest, ShadowBlinkHoldsARedTintRefreshedEveryFrame) {
    const Color original{0.2f, 0.4f, 0.6f, 0.5f};
    TellRig rig(original);
    rig.o->addComponent<shadowblink>().blinkDelay = 0.2f;
    rig.o->setActive(true);
    expectColor(rig.at(0.05), original, "before half a delay");
    // One pull a frame from the original, by 5 x the frame's time, towards 255 red.
    const float k = 5.0f / 60;
    // With k = 5/60, about 0.083, red becomes 0.2 + 254.8 x 0.083, about 21.4, green 0.367 and
    // blue 0.55, while alpha keeps its 0.5. The target is 255 and not 1, so red goes far past 1
    // and must not be clamped.
    const Color tinted{0.2f + (255 - 0.2f) * k, 0.4f * (1 - k), 0.6f * (1 - k), 0.5f};
    expectColor(rig.at(0.3), tinted, "tinted");
    // The pull starts from the remembered original. Had it started from the current colour, this
    // green of 1 would leave about 0.92 instead of 0.367.
    rig.sprite->color = Color{0, 1, 0, 1};  // someone else's colour does not build up
    rig.frames(1);
    expectColor(rig.sprite->color, tinted, "next frame");
    expectColor(rig.at(2), tinted, "steady");
}

TEST(EnemyTellsTest, InsideGradientCyclesItsColoursAndStartsOver) {
    TellRig rig(Color::white());
    rig.o->addComponent<InsideGradientBlink>().blinkDelay = 0.1f;
    rig.o->setActive(true);
    // Six colours and then the first again, to show the wrap. The values are compared as they
    // stand, including the fourth entry's 255 where its neighbours use 1.
    const Color cycle[] = {{1, 0, 0, 1}, {0, 1, 1, 1}, {1, 235.0f / 255, 4.0f / 255, 1}, {255, 0, 255, 1},
                           {0, 0, 1, 1}, {1, 0, 1, 1},  {1, 0, 0, 1}};
    for (int i = 0; i < 7; ++i) {
        // Samples the middle of each 0.1 s step, such as 0.35 s for the fourth colour, to stay
        // clear of the changes.
        const double t = 0.05 + 0.1 * i;
        expectColor(rig.at(t), cycle[i], "at " + std::to_string(t));
    }
}

TEST(EnemyTellsTest, ShadowColorPutsItsColourBackEveryFrame) {
    const Color c{0.1f, 0.2f, 0.3f, 0.4f};
    TellRig rig(c);
    rig.o->addComponent<ShadowColor>();
    rig.o->setActive(true);
    rig.frames(1);
    // The component has had one frame with the original colour; a single further frame must undo
    // this overwrite.
    rig.sprite->color = Color::red();
    rig.frames(1);
    expectColor(rig.sprite->color, c, "restored");
}

TEST(EnemyTellsTest, TellsWithoutASpriteSayIt) {
    LogCapture log;
    EnemyRig rig;
    Object& o = rig.dormant("NoSprite");
    o.addComponent<DarterShadow>();
    o.addComponent<shadowblink>();
    o.addComponent<InsideGradientBlink>().blinkDelay = 0.1f;
    o.addComponent<ShadowColor>();
    o.setActive(true);
    rig.until(1);
    EXPECT_TRUE(log.contains("DarterShadow on 'NoSprite': no SpriteRenderer; it does not blink"));
    EXPECT_TRUE(log.contains("InsideGradientBlink on 'NoSprite': no SpriteRenderer; it does not blink"));
    // Exactly two lines in a whole second: each blinker warns once and not at every blink, while
    // shadowblink and ShadowColor stay silent without a sprite.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(ShieldAndTellSettingsTest, EveryTypeListsItsSettingsByName) {
    // An empty list is a check too: the type must expose no settings.
    vorsilt::testing::expectSettings({
        {"EnemyShieldActivater", {"timeActive", "timeInactive", "enemyShield"}},
        {"EnemyShield", {}},
        {"DarterShadow", {}},
        {"shadowblink", {"blinkDelay"}},
        {"InsideGradientBlink", {"blinkDelay"}},
        {"ShadowColor", {}},
        {"EnemySoundManager", {}},
    });
}
