// The comfort settings: "Reduce flashing" and "Reduce motion" from the settings screen and
// the first run's how-to-play panel, kept in the record and applied at once, and what
// each flashing or moving effect does while they are on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/toggle.h"
#include "powerups/bombflash_ui.h"
#include "powerups/inner_circle_bomb_flash.h"
#include "powerups/power_up_collect.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "run/shake_behavior.h"
#include "ui/blinking.h"
#include "ui/comfort_settings.h"
#include "ui/invert.h"
#include "ui/reset_button.h"
#include "support/shipped_game.h"

using namespace vorsilt;
using engine::Color;

namespace {

// Sixty-four of these make exactly one second, so frame counts such as 64 * 6 turn into seconds
// without rounding drift.
constexpr double kFrame = 1.0 / 64;  // exact in binary

// Alpha counts like the colour channels, so a sudden fade is caught as surely as a sudden change
// of colour. From red to opaque black the result is 1, because red alone moves by the full range.
float largestChannelStep(Color a, Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
}

// Runs against the real scenes and their data. The comfort flags are static and outlive a test, so
// they are reset before each one, while the world and its record are new with the fixture.
class ComfortContent : public ::testing::Test {
protected:
    void SetUp() override { engine::resetSharedState(); }
    // ASSERT_TRUE leaves only this helper, not the calling test, so after a failed load the test
    // body still goes on. The frame at the end means callers begin with a scene that has been
    // updated once.
    void load(const char* scene) {
        ASSERT_TRUE(loadShippedGame(world, content));
        world.loadScene(scene);
        world.frame(kFrame);
    }
    // Gives null for a path that does not exist, which callers check before use. The Canvas itself
    // is taken for granted, so a scene must be loaded first.
    engine::Toggle* toggleAt(const std::string& path) {
        engine::Object* o = world.find("Canvas")->findChild(path);
        return o ? o->getComponent<engine::Toggle>() : nullptr;
    }
    engine::World world;
    engine::Content content;
};

}  // namespace

TEST_F(ComfortContent, SettingsSwitchesStoreTheChoiceAndApplyItAtOnce) {
    load("sc_Menu");
    world.find("Canvas")->findChild("Settings")->setActive(true);
    world.frame(kFrame);
    struct Case {
        const char* row;
        const char* key;
        // Points at the live static flag, so the loop reads the value after each switch and not a
        // copy taken when the table was built.
        const bool* flag;
    } cases[] = {
        {"Settings/ReduceFlashing", keys::ReduceFlashing, &ComfortSettings::reduceFlashing},
        {"Settings/ReduceMotion", keys::ReduceMotion, &ComfortSettings::reduceMotion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        engine::Toggle* toggle = toggleAt(c.row);
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->isOn) << "off on a fresh record";
        // No frame runs between the switch and the two checks below, so both the flag and the
        // record have to change inside setIsOn itself.
        toggle->setIsOn(true);
        EXPECT_TRUE(*c.flag) << "applied before the next frame";
        EXPECT_EQ(world.store().getInt(c.key), 1);
        toggle->setIsOn(false);
        EXPECT_FALSE(*c.flag);
        EXPECT_EQ(world.store().getInt(c.key), 0);
    }
    // Reduce flashing also steadies the renderer's full-screen effects.
    toggleAt("Settings/ReduceFlashing")->setIsOn(true);
    EXPECT_TRUE(engine::EffectsSystem::steady);
    // Resetting the progress (three presses) keeps the comfort settings.
    engine::Object* reset = world.find("Canvas")->findChild("Settings/Reset");
    ASSERT_NE(reset, nullptr);
    for (int i = 0; i < 3; ++i) reset->getComponent<ResetButton>()->Reset();
    EXPECT_EQ(world.store().getInt(keys::ReduceFlashing), 1);
    // The loop above left this switch off. After the reset its key is absent, while the
    // switched-on setting keeps its 1, so a reader has to treat a missing key as off.
    EXPECT_FALSE(world.store().hasKey(keys::ReduceMotion)) << "off, and off it stays";
    EXPECT_TRUE(ComfortSettings::reduceFlashing);
}

TEST_F(ComfortContent, TheRecordHoldsFromLaunchAndTheSwitchesShowIt) {
    // Written before the scene loads and without touching a switch, so the flags checked below can
    // only have come from the record.
    world.store().setInt(keys::ReduceFlashing, 1);
    world.store().setInt(keys::ReduceMotion, 1);
    load("sc_Menu");
    EXPECT_TRUE(ComfortSettings::reduceFlashing);
    EXPECT_TRUE(ComfortSettings::reduceMotion);
    world.find("Canvas")->findChild("Settings")->setActive(true);
    world.frame(kFrame);
    EXPECT_TRUE(toggleAt("Settings/ReduceFlashing")->isOn);
    EXPECT_TRUE(toggleAt("Settings/ReduceMotion")->isOn);
    // The menu ship holds still with reduced motion.
    engine::Object* ship = world.find("MenuShip");
    ASSERT_NE(ship, nullptr);
    const engine::Vec3 at = ship->position();
    // 60 frames are 0.9375 s, in which a ship climbing at its usual 1.4 units a second would rise
    // about 1.3 units. The comparison is exact, so even a slow drift fails.
    world.frames(60, kFrame);
    EXPECT_EQ(ship->position(), at);
}

TEST_F(ComfortContent, TheFirstRunsPanelOffersTheSwitchAndEveryRunStartReadsTheRecord) {
    load("sc_Game");
    world.frames(3, kFrame);
    engine::Object* panel = world.find("Canvas")->findChild("HowToPlay");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy()) << "the how-to-play panel shows on the first run";
    engine::Toggle* toggle = toggleAt("HowToPlay/ReduceFlashing");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isOn);
    toggle->setIsOn(true);
    EXPECT_TRUE(ComfortSettings::reduceFlashing);
    EXPECT_EQ(world.store().getInt(keys::ReduceFlashing), 1);
    // A replay starts from cleared class-level state and the run's record: the run's
    // start puts the record's settings back in force.
    engine::resetSharedState();
    // The reset clears the static flags but leaves this world's record alone, where the 1 stored
    // by the panel's switch remains. Loading the scene again can therefore bring the setting back.
    EXPECT_FALSE(ComfortSettings::reduceFlashing);
    world.loadScene("sc_Game");
    world.frames(2, kFrame);
    EXPECT_TRUE(ComfortSettings::reduceFlashing);
    EXPECT_TRUE(engine::EffectsSystem::steady);
}

// ---- the effects ------------------------------------------------------------------------

class ComfortEffects : public ::testing::Test {
protected:
    void SetUp() override {
        engine::resetSharedState();
        BackgroundManager::BGColor = Color::white();  // contrast colour black
    }
    engine::World world;
};

TEST_F(ComfortEffects, EitherSettingHoldsTheCameraStillThroughAShake) {
    // The first row is the control: with neither setting on the camera has to move, otherwise the
    // two still rows would prove nothing.
    struct Case {
        const char* what;
        bool flashing, motion, shakes;
    } cases[] = {
        {"neither", false, false, true},
        {"reduce flashing", true, false, false},
        {"reduce motion", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::resetSharedState();
        // Set after the reset, which turns the flags off, and before the shake is triggered.
        ComfortSettings::reduceFlashing = c.flashing;
        ComfortSettings::reduceMotion = c.motion;
        engine::World w;
        engine::Object& cam = w.createObject("Main Camera");
        cam.setPosition({0, 0, -10});
        cam.addComponent<ShakeBehavior>();
        w.frame(kFrame);
        ShakeBehavior::TriggerShake();
        bool moved = false;
        // 20 frames are 0.3125 s, and the shake has to be used up within them. The flag latches,
        // because a shaking camera may be back at its resting place on a given frame.
        for (int i = 0; i < 20; ++i) {
            w.frame(kFrame);
            moved = moved || cam.position() != engine::Vec3{0, 0, -10};
        }
        EXPECT_EQ(moved, c.shakes);
        EXPECT_FLOAT_EQ(ShakeBehavior::shakeDuration, 0) << "the shake's time runs out all the same";
    }
}

TEST_F(ComfortEffects, BombFlashesGlideBetweenTheirColoursWithTheSameRhythm) {
    ComfortSettings::reduceFlashing = true;
    engine::Object& world1 = world.createObject("InnerCircle");
    auto& sprite = world1.addComponent<engine::SpriteRenderer>();
    // A quarter of a second is 16 frames, so the 192 frames below leave room for several turns
    // between the colours.
    world1.addComponent<InnerCircleBombFlash>().startSwitch = 0.25f;
    engine::Object& ui = world.createObject("BombWarning");
    auto& image = ui.addComponent<engine::SpriteRenderer>();
    ui.addComponent<bombflashUI>().startSwitch = 0.25f;
    for (engine::SpriteRenderer* s : {&sprite, &image}) s->color = Color::red();
    float worstStep = 0, darkest = 1, reddest = 0;
    // Seeded with the starting colours so that the very first frame's change is measured too. The
    // two slots follow the order of the renderer list used in the loops.
    Color before[2] = {sprite.color, image.color};
    for (int i = 0; i < 64 * 3; ++i) {
        world.frame(kFrame);
        int k = 0;
        for (engine::SpriteRenderer* s : {&sprite, &image}) {
            worstStep = std::max(worstStep, largestChannelStep(before[k], s->color));
            before[k++] = s->color;
        }
        darkest = std::min(darkest, sprite.color.r);
        // Red minus green is 1 for pure red and 0 for white, grey or black, so this measures
        // redness and not brightness.
        reddest = std::max(reddest, sprite.color.r - sprite.color.g);
    }
    // With at most 0.13 a frame, the way from red to black takes at least 8 frames.
    EXPECT_LE(worstStep, 0.13f) << "no colour jumps from one frame to the next";
    EXPECT_LT(darkest, 0.5f) << "it still turns towards the contrast colour";
    EXPECT_GT(reddest, 0.8f) << "and back to red";
}

TEST_F(ComfortEffects, ExpiringPickupsPulseSlowlyAndStillGoOnTime) {
    ComfortSettings::reduceFlashing = true;
    engine::Object& o = world.createObject("Pickup");
    auto& sprite = o.addComponent<engine::SpriteRenderer>();
    auto& pickup = o.addComponent<PowerUpCollect>();
    pickup.lifeTimer = 4;
    // The handle turns false once the pickup is destroyed. The sprite reference gives no such
    // sign, so the loop tests the handle after the frame and leaves before reading the colour.
    engine::Handle<engine::Object> h(&o);
    float lowest = 1, worstStep = 0;
    Color before = sprite.color;
    int frames = 0;
    // The limit of 384 frames, 6 s, ends the test when a pickup never goes away.
    while (h && frames < 64 * 6) {
        world.frame(kFrame);
        ++frames;
        if (!h) break;
        lowest = std::min(lowest, sprite.color.a);
        worstStep = std::max(worstStep, largestChannelStep(before, sprite.color));
        before = sprite.color;
    }
    // A life of 4 s is 256 frames, and the tolerance accepts 254 to 258.
    EXPECT_NEAR(frames * kFrame, 4, 2 * kFrame) << "gone when its life is over";
    EXPECT_GE(lowest, 0.399f) << "never fully gone while it lasts";
    EXPECT_LT(lowest, 0.5f) << "but visibly pulsing";
    // At 0.04 a frame, fading from full to 0.4 takes at least 15 frames, which keeps the pulse
    // slow.
    EXPECT_LE(worstStep, 0.04f);
}

TEST_F(ComfortEffects, GlitchingSpritesHoldTheirPlainLookAndDrawTheSameNumbers) {
    // The draws go on, so a run plays the same with the setting on or off.
    auto draws = [](bool reduce) {
        engine::resetSharedState();
        ComfortSettings::reduceFlashing = reduce;
        engine::WorldConfig config;
        // Both runs start from the same seed, so their random sequences are equal until one of
        // them draws more or fewer numbers.
        config.seed = 7;
        engine::World w(std::move(config));
        engine::Object& o = w.createObject("Glitch");
        auto& s = o.addComponent<engine::SpriteRenderer>();
        auto& b = o.addComponent<Blinking>();
        b.blinkOccurance = 2;  // every draw would hide it
        b.blinkLength = 0;
        auto& inv = o.addComponent<Invert>();
        inv.oldSprite = {"plain"};
        inv.invertedSprite = {"inverted"};
        inv.invertOccurance = 2;  // every draw would swap it
        int changed = 0;
        for (int i = 0; i < 30; ++i) {
            w.frame(kFrame);
            // A frame counts once however many of the three signs it shows: hidden, flipped or
            // swapped.
            if (!s.enabled() || s.flipY || s.sprite.name != "plain") ++changed;
        }
        // One extra draw after the 30 frames marks how far the generator has advanced. Equal
        // values in the two runs mean that the setting changes the look without shifting later
        // random results.
        return std::make_pair(changed, w.random().value());
    };
    const auto normal = draws(false), reduced = draws(true);
    EXPECT_GT(normal.first, 0);
    EXPECT_EQ(reduced.first, 0);
    EXPECT_EQ(reduced.second, normal.second) << "the same random numbers were used";
}
