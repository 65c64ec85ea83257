// Presentation effects: blinking texts and sprites, the background drift, drop shadows, the
// milestone texts' drift, the menu's ship and shield, the intro and the safe-area fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/rect_transform.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "ui/blink.h"
#include "ui/blink_background.h"
#include "ui/blinking.h"
#include "ui/canvas_helper.h"
#include "ui/drop_shadow.h"
#include "ui/enemyshieldmenuactivator.h"
#include "ui/fill_enabled.h"
#include "ui/intro.h"
#include "ui/invert.h"
#include "ui/outlined_text.h"
#include "ui/player_menu_movement.h"
#include "ui/show_parent_name.h"
#include "ui/sprite_flip.h"
#include "support/shipped_game.h"

using namespace vorsilt;

namespace {

constexpr double kDt = 0.125;  // exact in binary, so waits end on known frames

// The helpers run whole frames of a fixed length, so the tests can state on which frame an effect
// changes. Static state is reset before each test, because the effects read shared values such as
// the background colour.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::resetSharedState(); }

    // The tag is set as well as the name, so that code looking for the main camera by tag finds
    // it. The view keeps its default size, which later tests take as 8 units from the middle to
    // the top.
    engine::Camera& camera() {
        engine::Object& o = world.createObject("Main Camera");
        o.setTag("MainCamera");
        o.setPosition({0, 0, -10});
        return o.addComponent<engine::Camera>();
    }
    // What `f` reads after each of `n` frames.
    template <class F>
    auto sample(int n, F f) {
        // The frame runs before the reading, so entry 0 is the state after frame 1. The element
        // type is whatever `f` returns, which has to be a value and not a reference.
        std::vector<decltype(f())> out;
        for (int i = 0; i < n; ++i) {
            world.frame(kDt);
            out.push_back(f());
        }
        return out;
    }

    engine::World world;
};

// ---- blinking ---------------------------------------------------------------------------

TEST_F(EffectsTest, BlinkShowsAndClearsItsStringForOneFrameAndThePause) {
    // A template allows the settings to be filled in before the copy starts. Blink reads them as
    // soon as it is instantiated, as the check on flashingString shows with no frame run.
    engine::Object& tpl = world.createTemplate("Hint");
    tpl.addComponent<engine::Text>().text = "TAP";
    auto& settings = tpl.addComponent<Blink>();
    settings.useThisText = settings.useThisTextText = true;
    settings.textPause = 0.5f;
    engine::Object& o = world.instantiate(tpl);
    auto& text = *o.getComponent<engine::Text>();
    EXPECT_EQ(o.getComponent<Blink>()->flashingString, "TAP");
    // Shown, then one frame and 0.5 s (4 frames) per phase.
    const std::vector<bool> shown = sample(16, [&] { return !text.text.empty(); });
    // A phase lasts 1 + 4 = 5 samples. The 16 samples cover shown, cleared and shown again, plus
    // the first frame of the second cleared phase.
    const std::vector<bool> want = {true, true, true, true, true, false, false, false, false, false,
                                    true, true, true, true, true, false};
    EXPECT_EQ(shown, want);
}

TEST_F(EffectsTest, BlinkWriteTextNeedsAStringOrAPauseAndRestartsWhenShownAgain) {
    engine::Object& tpl = world.createTemplate("Hint");
    tpl.addComponent<engine::Text>();
    auto& settings = tpl.addComponent<Blink>();
    // Without useThisTextText the string is the one given here and not the Text's own, which is
    // left empty.
    settings.useThisText = true;
    settings.flashingString = "Diamonds!";
    engine::Object& o = world.instantiate(tpl);
    auto& text = *o.getComponent<engine::Text>();
    auto& blink = *o.getComponent<Blink>();
    // The count includes the alternation that started with the object, so the checks below look at
    // the increase and not at a fixed number.
    const std::size_t base = world.routineCount();

    blink.WriteText(text, "", 0);
    blink.WriteText(text, "", -1);
    EXPECT_EQ(world.routineCount(), base) << "nothing to flash, no pause: nothing starts";
    blink.WriteText(text, "", 0.25f);  // a pause alone flashes the usual string
    // A call that is accepted starts a routine beside those already running and does not replace
    // them: the count goes up by one here and by one again for "Sale". The text changes at once,
    // with no frame between.
    EXPECT_EQ(world.routineCount(), base + 1);
    EXPECT_EQ(text.text, "Diamonds!");
    blink.WriteText(text, "Sale", 0);  // a string alone flashes at the usual pause
    EXPECT_EQ(world.routineCount(), base + 2);
    EXPECT_EQ(text.text, "Sale");

    o.setActive(false);
    world.frame(kDt);
    // Hiding the object ends the three routines together: the object's own and the two started by
    // hand. Only its own comes back when it is shown.
    EXPECT_EQ(world.routineCount(), 0u);
    o.setActive(true);
    EXPECT_EQ(world.routineCount(), 1u) << "the alternation starts again when shown";
    EXPECT_EQ(text.text, "Diamonds!");
}

// Both pointers belong to the world and hold only while the object made by glitch() exists.
struct GlitchRig {
    engine::SpriteRenderer* sprite;
    Blinking* blinking;
};

// The odds and the length are set after the component is added, so no frame may run in between:
// the first draw happens on the first frame.
GlitchRig glitch(engine::World& world, int blinkOccurance, int flipOccurance, float blinkLength) {
    engine::Object& o = world.createObject("Glitch");
    auto& s = o.addComponent<engine::SpriteRenderer>();
    auto& b = o.addComponent<Blinking>();
    b.blinkOccurance = blinkOccurance;
    b.flipOccurance = flipOccurance;
    b.blinkLength = blinkLength;
    return {&s, &b};
}

TEST_F(EffectsTest, BlinkingHoldsEachDrawForItsLengthAndRedrawsFlippedSpritesAtOnce) {
    // blinkOccurance 2: every draw is the hiding one. A draw at frame 1 is let go 0.5 s
    // (4 frames) later, after that frame's updates, so the next draw is at frame 6.
    auto hidden = glitch(world, 2, 3, 0.5f);
    // The let-go shows at samples 5 and 10 and the new draws at 6 and 11, so a hold repeats every
    // five frames.
    EXPECT_EQ(sample(11, [&] { return hidden.blinking->hold; }),
              (std::vector<bool>{true, true, true, true, false, true, true, true, true, false, true}));
    EXPECT_FALSE(hidden.sprite->enabled());
    EXPECT_FALSE(hidden.sprite->flipY);

    // flipOccurance above every draw: anything but the hiding draw flips, and a flipped
    // sprite draws again the next frame.
    auto flips = glitch(world, 10, 100, 0.5f);
    // Both counters have to end above zero. Otherwise the checks inside the loop could pass
    // without a single flipped frame, or the hiding draw could have gone unseen.
    int flipped = 0, hiddenFrames = 0;
    for (int i = 0; i < 900; ++i) {
        world.frame(kDt);
        if (flips.sprite->flipY) {
            ++flipped;
            EXPECT_TRUE(flips.sprite->enabled());
            // A flipped sprite must not be holding, since that is what lets it draw again on the
            // next frame.
            EXPECT_FALSE(flips.blinking->hold);
        }
        if (!flips.sprite->enabled()) ++hiddenFrames;
    }
    EXPECT_GT(flipped, 0);
    EXPECT_GT(hiddenFrames, 0);

    // flipOccurance 0: never flipped; the sprite changes only when a draw is let go.
    auto still = glitch(world, 10, 0, 0.5f);
    std::vector<bool> shown = sample(40, [&] { return still.sprite->enabled(); });
    // Entry i is frame i + 1, so the indexes left out, 0, 5, 10 and so on, are frames 1, 6 and 11,
    // where a new draw may change the sprite. Leaving out 0 also keeps shown[i - 1] inside the
    // vector.
    for (size_t i = 0; i < shown.size(); ++i)
        if (i % 5 != 0) {
            EXPECT_EQ(shown[i], shown[i - 1]) << "frame " << i + 1 << " is inside a hold";
        }
    EXPECT_FALSE(still.sprite->flipY);
}

TEST_F(EffectsTest, BlinkingHiddenMidHoldDrawsAgainWhenShown) {
    // A hold of 10 s is 80 frames. The test runs only a few, so the hold cannot end by its own
    // timer.
    auto g = glitch(world, 2, 3, 10.0f);
    world.frame(kDt);
    ASSERT_TRUE(g.blinking->hold);
    g.blinking->object().setActive(false);
    world.frame(kDt);
    g.blinking->object().setActive(true);
    // Checked before another frame runs: the hold must already be dropped by the time the object
    // is shown again. If it stayed set with its release gone, the sprite would never draw again.
    EXPECT_FALSE(g.blinking->hold) << "its release died with the switch-off";
    world.frame(kDt);
    EXPECT_TRUE(g.blinking->hold) << "a new draw";
}

TEST_F(EffectsTest, InvertShowsTheInvertedSpriteAboutOneFrameInNine) {
    engine::Object& o = world.createObject("Logo");
    auto& s = o.addComponent<engine::SpriteRenderer>();
    // The odds are left at the component's default, which is what this test measures.
    auto& inv = o.addComponent<Invert>();
    inv.invertedSprite = {"logo_inverted"};
    inv.oldSprite = {"logo"};
    int inverted = 0;
    const int frames = 9000;
    for (int i = 0; i < frames; ++i) {
        world.frame(1.0 / 60);
        if (s.sprite.name == "logo_inverted") {
            ++inverted;
        } else {
            ASSERT_EQ(s.sprite.name, "logo");
        }
    }
    // One frame in nine of 9000 is 1000. For independent draws the standard deviation is about 30,
    // so a margin of 100 is over three of them.
    EXPECT_NEAR(inverted, frames / 9, 100);
}

TEST_F(EffectsTest, SpriteFlipPicksTheLightOrDarkPictureByTheBackgroundsGrey) {
    auto& cam = camera();
    engine::Object& o = world.createObject("Decor");
    auto& s = o.addComponent<engine::SpriteRenderer>();
    auto& flip = o.addComponent<SpriteFlip>();
    flip.original = {"light"};
    flip.invert = {"dark"};
    struct Case {
        engine::Color background;
        const char* sprite;
    };
    // Grey is 0.299 red + 0.587 green + 0.114 blue. Pure green at 0.587 already gets the light
    // picture, while an even 0.5 still gets the dark one. Strong blue adds little: 0.4 of it gives
    // about 0.05.
    const Case cases[] = {{{0.94f, 0.94f, 0.97f, 1}, "light"},
                          {{0, 0, 0.4f, 1}, "dark"},
                          {{0, 1, 0, 1}, "light"},   // green weighs most: 0.587
                          {{1, 0, 0, 1}, "dark"},    // red alone: 0.299
                          {{0.5f, 0.5f, 0.5f, 1}, "dark"}};
    for (const Case& c : cases) {
        // The same object is used for the five rows, so the picture has to follow the background
        // from frame to frame in both directions.
        cam.backgroundColor = c.background;
        world.frame(kDt);
        EXPECT_EQ(s.sprite.name, c.sprite);
    }
}

TEST_F(EffectsTest, BackgroundDriftsTowardWhiteByHalfTheFrameTime) {
    auto& cam = camera();
    auto& bg = world.createObject("Drift").addComponent<BlinkBackground>();
    bg.c = cam;
    cam.backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    world.frame(kDt);
    // The fraction is 0.5 * 0.125 = 0.0625, so red goes from 0.2 to 0.25, green from 0.4 to 0.4375
    // and blue from 0.6 to 0.625. It is worked out in float because the colours are compared for
    // equality.
    const float t = 0.5f * static_cast<float>(kDt);
    EXPECT_EQ(cam.backgroundColor, engine::lerp(engine::Color{0.2f, 0.4f, 0.6f, 1}, engine::Color::white(), t));
    // thisColor keeps the colour the frame started from, not the one it produced.
    EXPECT_EQ(bg.thisColor, (engine::Color{0.2f, 0.4f, 0.6f, 1}));
    // At white it flickers a step toward black, and mostly back.
    cam.backgroundColor = engine::Color::white();
    // A dip takes white down to 0.9375 in each colour channel.
    const engine::Color dipped = engine::lerp(engine::Color::white(), engine::Color::black(), t);
    int dips = 0;
    for (int i = 0; i < 400; ++i) {
        world.frame(kDt);
        const engine::Color now = cam.backgroundColor;
        // Three states are allowed: white, the full dip, and the way back up. From 0.9375 the next
        // drift step gives about 0.9414, so a recovering background is always brighter than the
        // dip.
        ASSERT_TRUE(now == engine::Color::white() || now == dipped || now.r > dipped.r) << i;
        if (now == dipped) ++dips;
    }
    EXPECT_GT(dips, 0);
}

// ---- drop shadows and milestone texts --------------------------------------------------

TEST_F(EffectsTest, DropShadowFollowsTheParentInTheContrastColourAndGoesWithIt) {
    BackgroundManager::BGColor = {0.94f, 0.94f, 0.97f, 1};  // light: black shadow
    // The ship carries the scale and its child carries the sprite, so the shadow must take its
    // size from the whole chain of parents and not from the body alone.
    engine::Object& ship = world.createObject("Ship");
    ship.setLocalScale({2, 2, 1});
    engine::Object& body = world.createObject("Body", &ship);
    auto& sprite = body.addComponent<engine::SpriteRenderer>();
    // Filled in before DropShadow is added, because the shadow object exists straight after that,
    // with its sprite and its place in the drawing order already set.
    sprite.sprite = {"ship_alpha"};
    sprite.sortingLayer = 2;
    sprite.sortingOrder = 5;
    auto& shadow = body.addComponent<DropShadow>();

    engine::Object* made = world.find("Shadow");
    ASSERT_NE(made, nullptr);
    auto* r = made->getComponent<engine::SpriteRenderer>();
    EXPECT_EQ(r->sprite.name, "ship_alpha");
    EXPECT_EQ(r->sortingLayer, 2);
    // One below the body's 5 in the same layer, so the shadow lies directly behind its sprite.
    EXPECT_EQ(r->sortingOrder, 4);
    EXPECT_EQ(made->localScale(), (engine::Vec3{2, 2, 1}));

    ship.setPosition({1, -3, 0});
    body.setLocalEulerAngles({0, 0, 30});
    world.frame(kDt);
    // The offset is 0.04 along both axes in world space: 1 becomes 1.04 and -3 becomes -2.96. The
    // body is turned by 30 degrees, yet the offset does not turn with it, so the shadow falls the
    // same way at any angle.
    EXPECT_EQ(made->localPosition(), (engine::Vec3{1.04f, -2.96f, 0}));
    EXPECT_NEAR(made->localEulerAngles().z, 30, 1e-3);
    EXPECT_EQ(r->color, (engine::Color{0, 0, 0, 0.3f}));
    BackgroundManager::BGColor = {0.05f, 0.05f, 0.1f, 1};
    // The shadow exists already when the background turns dark, so its colour has to be taken anew
    // during the frame. The opacity stays 0.3.
    world.frame(kDt);
    EXPECT_EQ(r->color, (engine::Color{1, 1, 1, 0.3f}));

    // The handle is copied out of the component because the component is destroyed along with the
    // ship, while the handle can still be asked whether the shadow exists.
    engine::Handle<engine::Object> kept = shadow.shadowGameobject;
    ship.setActive(false);
    // No frame runs between these switches, so the shadow follows its decoration at once and is
    // never shown alone for a frame.
    EXPECT_FALSE(kept->activeSelf()) << "hidden with its decoration";
    ship.setActive(true);
    EXPECT_TRUE(kept->activeSelf());
    // The ship is destroyed and not the body that owns the shadow, so the clean-up has to work
    // through the parent as well.
    world.destroy(ship);
    world.frame(kDt);
    EXPECT_FALSE(kept) << "destroyed with its decoration";
}

TEST_F(EffectsTest, MilestoneTextsDriftDownAndMirrorAcrossTheMiddle) {
    camera();
    engine::Object& tpl = world.createTemplate("MilestoneText");
    tpl.addComponent<engine::Text>();
    tpl.addComponent<OutlinedText>().speed = 4;
    struct Case {
        engine::Vec3 at;
        engine::Vec2 target;
    };
    // The target lies 20 units below the start in each row, so 9 gives -11. For negative x the
    // target is -2 times x: -0.5 gives 1 and -2 gives 4. A text in the middle falls straight down.
    const Case cases[] = {
        {{0.5f, 9, 0}, {0, -11}},    // positive x: toward x = 0, 20 units down
        {{3, 2, 0}, {0, -18}},
        {{-0.5f, 9, 0}, {1, -11}},   // negative x: mirrored, twice the distance
        {{-2, 0, 0}, {4, -20}},
        {{0, 5, 0}, {0, -15}},
    };
    for (const Case& c : cases) {
        // The start position goes to instantiate, because the target is worked out from it while
        // the copy is being made. Moving the object afterwards would be too late for the check
        // that follows.
        engine::Object& shown = world.instantiate(tpl, c.at);
        auto& drift = *shown.getComponent<OutlinedText>();
        EXPECT_EQ(drift.MoveLocation, c.target) << c.at.x << ", " << c.at.y;
        world.frame(kDt);
        const engine::Vec2 moved = shown.position().xy() - c.at.xy();
        // 4 units a second for 0.125 s is 0.5 units, measured along the direction of travel and
        // not along one axis.
        EXPECT_NEAR(moved.length(), 4 * kDt, 1e-4) << "at most speed x dt a frame";
        world.destroy(shown);
    }
    // Toward the top right: the world point under pixel (540 - 54, 960 - 96).
    tpl.getComponent<OutlinedText>()->moveTopRight = true;
    engine::Object& corner = world.instantiate(tpl, engine::Vec3{0, 0, 0});
    // The camera shows 8 units up and 540 / 960 * 8 = 4.5 to the side of its middle. Pixel 486 of
    // 540 lies 0.8 of the way from the middle to the edge, which gives 3.6. Pixel 864 of 960 gives
    // 0.8 * 8 = 6.4 in the same way.
    EXPECT_NEAR(corner.getComponent<OutlinedText>()->MoveLocation.x, 3.6f, 1e-4);
    EXPECT_NEAR(corner.getComponent<OutlinedText>()->MoveLocation.y, 6.4f, 1e-4);
}

TEST_F(EffectsTest, MilestoneOutlineTakesTheContrastColourUnlessTintedAndGoesWhenItsRendererStops) {
    camera();
    BackgroundManager::BGColor = {0.1f, 0.1f, 0.2f, 1};  // dark: white outlines
    struct Case {
        engine::Color outline, want;
    };
    // Only fully opaque black and white take the contrast colour. Red stays as designed, and so
    // does black at half opacity, so changing just the alpha is enough to keep an outline.
    const Case cases[] = {{engine::Color::black(), engine::Color::white()},
                          {engine::Color::white(), engine::Color::white()},
                          {{1, 0, 0, 1}, {1, 0, 0, 1}},
                          {{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}}};
    for (const Case& c : cases) {
        engine::Object& tpl = world.createTemplate("Milestone");
        tpl.addComponent<engine::Text>().outlineColor = c.outline;
        tpl.addComponent<OutlinedText>();
        engine::Object& shown = world.instantiate(tpl);
        EXPECT_EQ(shown.getComponent<engine::Text>()->outlineColor, c.want);
        engine::Handle<engine::Object> h = shown;
        world.frame(kDt);
        // The control before the switch-off: with its Text still enabled the milestone outlives a
        // frame, so its removal below comes from the Text and not from age.
        EXPECT_TRUE(h);
        shown.getComponent<engine::Text>()->setEnabled(false);  // the animation's end
        world.frame(kDt);
        EXPECT_FALSE(h);
    }
}

// ---- the menu's decorations ------------------------------------------------------------

TEST_F(EffectsTest, MenuShipFliesUpAndComesRoundFromBelow) {
    // The scene's name matters: in sc_Menu the ship stays where it was placed, while the next test
    // adds the same component without that scene and gets a random start.
    world.registerScene("sc_Menu", [](engine::World& w) {
        engine::Object& cam = w.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<engine::Camera>();
        // The position is set before the component is added, so that the component can take 1.5 as
        // the x it keeps.
        w.createObject("MenuShip").setPosition({1.5f, 8.5f, 0});
        w.find("MenuShip")->addComponent<PlayerMenuMovement>();
    });
    world.loadScene("sc_Menu");
    world.frame(kDt);
    auto& ship = *world.find("MenuShip")->getComponent<PlayerMenuMovement>();
    EXPECT_EQ(ship.x, 1.5f) << "in the menu it keeps its place";
    EXPECT_EQ(ship.speed, 1.4f);
    // Half the height of the view and its width relative to the height. Half the width is
    // therefore 4.5, and a new lap picks x between -3.5 and 3.5, one unit inside each edge.
    const float s = 8, a = 540.0f / 960.0f;

    engine::Object& o = ship.object();
    o.setPosition({1.5f, 8.5f, 0});
    world.frame(kDt);
    // One frame adds 1.4 * 0.125 = 0.175, so 8.5 becomes 8.675. That is still below S + 1 = 9, so
    // this frame does not start a new lap.
    EXPECT_NEAR(o.position().y, 8.5f + 1.4f * kDt, 1e-4) << "toward (x, S + 2)";
    EXPECT_EQ(o.position().x, 1.5f);
    o.setPosition({0.5f, 8.5f, 0});
    world.frame(kDt);
    EXPECT_GT(o.position().x, 0.5f) << "and back over to its x";
    // The new x and y are random, so the limits are tried over 50 laps. 9.5 is above the turning
    // height of 9, so one frame is enough for a lap to start.
    for (int lap = 0; lap < 50; ++lap) {
        o.setPosition({ship.x, s + 1.5f, 0});
        world.frame(kDt);  // above S + 1: a new lap from below
        EXPECT_GE(ship.x, 1 - a * s);
        EXPECT_LE(ship.x, a * s - 1);
        EXPECT_EQ(o.position().x, ship.x);
        const float y = o.position().y;
        // The start height has to be a whole number, so with the two limits below it lies between
        // -22 and -9. The varied depth makes the wait before the ship reappears differ from lap to
        // lap.
        EXPECT_EQ(y, static_cast<float>(static_cast<int>(y)));
        EXPECT_GE(y, -22);
        EXPECT_LT(y, -8);
    }
    ship.zoom();
    EXPECT_EQ(ship.speed, 10);
}

TEST_F(EffectsTest, MenuShipOutsideTheMenuStartsSomewhereBelowTheScreen) {
    camera();
    // Half the width of the view, 4.5. Here x may be anywhere up to the edges, without the
    // one-unit margin of the menu's laps.
    const float half = 540.0f / 960.0f * 8;
    for (int i = 0; i < 30; ++i) {
        engine::Object& o = world.createObject("Ship");
        auto& m = o.addComponent<PlayerMenuMovement>();
        // Read straight after adding the component: the starting place is chosen at once and no
        // frame is needed. It is random, so 30 ships are tried.
        EXPECT_EQ(o.position().x, m.x);
        EXPECT_GE(m.x, -half);
        EXPECT_LE(m.x, half);
        EXPECT_GE(o.position().y, -20);
        EXPECT_LT(o.position().y, -8);
        world.destroy(o);
    }
}

TEST_F(EffectsTest, MenuShieldComesAndGoesOnItsTimer) {
    engine::Object& enemy = world.createObject("Enemy");
    engine::Object& shield = world.createObject("Shield", &enemy);
    auto& demo = enemy.addComponent<enemyshieldmenuactivator>();
    demo.enemyShield = shield;
    demo.timeActive = 0.5f;    // 4 frames
    demo.timeInactive = 0.25f; // 2 frames
    // Shown on frames 2 to 5 and again on 8 to 11, four frames each time, with the two frames of
    // timeInactive, 6 and 7, between them.
    EXPECT_EQ(sample(12, [&] { return shield.activeSelf(); }),
              (std::vector<bool>{false, true, true, true, true, false, false, true, true, true, true, false}));
}

TEST_F(EffectsTest, FillCueFiresEachTimeItsObjectIsShown) {
    auto& lib = world.system<engine::AnimationSystem>()->library();
    std::vector<std::string> errors;
    // The only way into Filling is the trigger, so being in that state shows that the cue was
    // given. There is no transition back, which is why the test returns to Idle by hand later on.
    ASSERT_TRUE(lib.loadText("fill.json", R"({"controllers": {"Fill": {
        "parameters": {"enabled": "trigger"},
        "states": [{"name": "Idle"}, {"name": "Filling"}],
        "transitions": [{"from": "Idle", "to": "Filling", "when": ["enabled"]}]}}})", errors))
        << errors.front();
    engine::Object& bar = world.createObject("Bar");
    auto& anim = bar.addComponent<engine::Animator>();
    // The controller is named before FillEnabled is added, so that the Animator knows the trigger
    // when the first cue comes.
    anim.controller = "Fill";
    bar.addComponent<FillEnabled>();
    world.frame(kDt);
    EXPECT_TRUE(anim.isInState("Filling"));
    anim.play("Idle");
    // Off and on again without a frame between them: the cue belongs to the act of showing, not to
    // a frame spent hidden.
    bar.setActive(false);
    bar.setActive(true);
    world.frame(kDt);
    EXPECT_TRUE(anim.isInState("Filling")) << "shown again, cued again";
}

TEST_F(EffectsTest, ShopItemLabelShowsItsParentsName) {
    engine::Object& panel = world.createObject("Omicron");
    // The parent is given at creation, because the label writes its parent's name when the
    // component is added and the check follows without a frame.
    engine::Object& label = world.createObject("Name", &panel);
    auto& text = label.addComponent<engine::Text>();
    label.addComponent<ShowParentName>();
    EXPECT_EQ(text.text, "Omicron");
}

// ---- the intro -------------------------------------------------------------------------

TEST_F(EffectsTest, IntroLoadsTheMenuWhenTheClipEnds) {
    // Empty scenes are enough here, since only the name of the scene that is open gets checked.
    world.registerScene("sc_Menu", [](engine::World&) {});
    world.registerScene("sc_Intro", [](engine::World& w) {
        auto& intro = w.createObject("Intro").addComponent<Intro>();
        intro.videoClip = "logo";
    });
    auto& video = engine::FakeServices::of(world.services()).video;
    // Keeps the fake clip playing until finish() is called, so the test decides when it ends. It
    // is set before the scene loads and the intro starts.
    video.holdVideos = true;
    world.loadScene("sc_Intro");
    // 30 frames are 3.75 s. The intro has to wait for the clip's end and may not leave after a
    // time of its own.
    world.frames(30, kDt);
    EXPECT_EQ(world.scene().name(), "sc_Intro") << "the clip is still playing";
    EXPECT_EQ(video.played, (std::vector<std::string>{"logo"}));
    video.finish();
    // Leaves frames for the requested scene change to happen before the name is read.
    world.frames(2, kDt);
    EXPECT_EQ(world.scene().name(), "sc_Menu");
}

TEST_F(EffectsTest, IntroGoneBeforeTheClipEndsLoadsNothing) {
    world.registerScene("sc_Menu", [](engine::World&) {});
    auto& video = engine::FakeServices::of(world.services()).video;
    video.holdVideos = true;
    engine::Object& o = world.createObject("Intro");
    o.addComponent<Intro>();
    world.destroy(o);
    // The intro is really gone after this frame, so the end of the clip reaches a world without
    // it. A callback that still acted for it would open sc_Menu.
    world.frame(kDt);
    // Copied into a string, so that it still holds the earlier name should a scene change follow.
    const std::string before = world.scene().name();
    video.finish();
    world.frames(2, kDt);
    EXPECT_EQ(world.scene().name(), before);
}

// ---- the safe area ---------------------------------------------------------------------

struct SafeRig {
    // Both pointers belong to the world, so a rig must not be used once its canvas is destroyed.
    CanvasHelper* helper;
    engine::RectTransform* area;
};

SafeRig safeCanvas(engine::World& world, const char* name) {
    engine::Object& c = world.createObject(name);
    c.addComponent<engine::Canvas>();
    // The child and its RectTransform are made before the helper is added, because the first fit
    // happens right then: the next test reads the anchors without running a frame.
    engine::Object& area = world.createObject("SafeArea", &c);
    auto& rt = area.addComponent<engine::RectTransform>();
    auto& helper = c.addComponent<CanvasHelper>();
    return {&helper, &rt};
}

TEST_F(EffectsTest, SafeAreaAnchorsAreTheSafeRectangleAsFractionsOfTheCanvas) {
    struct Case {
        const char* name;
        int w, h;
        // Position and size in pixels, counted from the bottom left, so a notch at the top
        // shortens the height and a home bar at the bottom raises y.
        engine::Rect safe;
        engine::Vec2 min, max;
    };
    // The lower anchor is the position divided by the screen size and the upper one is position
    // plus size divided by it. For the notch and home bar that is 96 / 2400 = 0.04 and (96 + 2208)
    // / 2400 = 0.96.
    const Case cases[] = {
        {"whole screen", 540, 960, {0, 0, 540, 960}, {0, 0}, {1, 1}},
        {"notch at the top", 540, 960, {0, 0, 540, 900}, {0, 0}, {1, 0.9375f}},
        {"notch and home bar", 1080, 2400, {0, 96, 1080, 2208}, {0, 0.04f}, {1, 0.96f}},
        {"rounded corners", 1000, 2000, {50, 100, 900, 1700}, {0.05f, 0.05f}, {0.95f, 0.9f}},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        engine::World w(engine::WorldConfig{.screenWidth = c.w, .screenHeight = c.h});
        // Set before the canvas is built, so that the first fit already uses this row's safe area.
        w.screen().safeArea = c.safe;
        SafeRig rig = safeCanvas(w, "Canvas");
        EXPECT_NEAR(rig.area->anchorMin.x, c.min.x, 1e-5) << c.name;
        EXPECT_NEAR(rig.area->anchorMin.y, c.min.y, 1e-5) << c.name;
        EXPECT_NEAR(rig.area->anchorMax.x, c.max.x, 1e-5) << c.name;
        EXPECT_NEAR(rig.area->anchorMax.y, c.max.y, 1e-5) << c.name;
    }
}

TEST_F(EffectsTest, SafeAreaChangeRefitsEveryCanvasOnceAndTellsListeners) {
    SafeRig first = safeCanvas(world, "Menu");
    SafeRig second = safeCanvas(world, "Overlay");
    // Canvases enter themselves in a static list when their helper is added. The list is what lets
    // a single screen change reach both of them.
    ASSERT_EQ(CanvasHelper::helpers.size(), 2u);
    int told = 0;
    CanvasHelper::onResolutionOrOrientationChanged.addListener([&] { ++told; });
    world.frames(3, kDt);
    EXPECT_EQ(told, 0) << "nothing changed";

    world.screen().safeArea = {0, 60, 540, 840};
    world.frames(3, kDt);
    // Two canvases and three frames give a single call, so a change is announced once and not per
    // canvas or per frame.
    EXPECT_EQ(told, 1);
    for (const SafeRig* r : {&first, &second}) {
        // 60 / 960 = 0.0625 and (60 + 840) / 960 = 0.9375, the same for both canvases although one
        // announcement was made.
        EXPECT_NEAR(r->area->anchorMin.y, 0.0625f, 1e-6);
        EXPECT_NEAR(r->area->anchorMax.y, 0.9375f, 1e-6);
    }
    // Only the orientation changes here. The safe area keeps its values, so the orientation has to
    // be compared separately.
    world.screen().orientation = engine::ScreenOrientation::PortraitUpsideDown;
    world.frame(kDt);
    EXPECT_EQ(told, 2);

    // The first canvas goes: the next one watches the screen.
    world.destroy(first.helper->object());
    // The destroyed canvas has to leave the static list, or a later refit would go through a
    // helper that no longer exists.
    world.frame(kDt);
    ASSERT_EQ(CanvasHelper::helpers.size(), 1u);
    world.screen().safeArea = {0, 0, 540, 960};
    world.frame(kDt);
    EXPECT_EQ(told, 3);
    // The remaining canvas is refitted to the full height, (0 + 960) / 960 = 1, which shows that
    // watching the screen did not depend on the canvas that is gone.
    EXPECT_NEAR(second.area->anchorMax.y, 1, 1e-6);
}

// ---- the shipped menu ------------------------------------------------------------------

TEST(MenuContent, TheShippedMenuRunsItsDisplaysAndDecorations) {
    engine::resetSharedState();
    engine::World world;
    engine::Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    // Stored before the scene loads, so the balance label starts at 120 and does not have to roll
    // up to it.
    world.store().setInt(keys::currency, 120);
    world.loadScene("sc_Menu");
    world.frame(1.0 / 60);

    engine::Object* ship = world.find("MenuShip");
    ASSERT_NE(ship, nullptr);
    const engine::Vec3 start = ship->position();
    engine::Object* shield = world.find("MenuEnemy")->findChild("Shield");
    ASSERT_NE(shield, nullptr);
    int shieldFlips = 0;
    bool wasUp = shield->activeSelf();
    for (int i = 0; i < 300; ++i) {
        world.frame(1.0 / 60);
        // Counts changes and not frames with the shield up, so a shield that stays in one state
        // for the whole time gives 0.
        if (shield->activeSelf() != wasUp) ++shieldFlips;
        wasUp = shield->activeSelf();
    }
    EXPECT_EQ(ship->position().x, start.x) << "the menu ship keeps its place on the first lap";
    // 300 frames at 60 a second are 5 s, so the ship rises 1.4 * 5 = 7 units. Any turn to a new
    // lap would put it far from this height.
    EXPECT_NEAR(ship->position().y, start.y + 1.4f * 5, 0.05f);
    EXPECT_NE(world.find("Shadow"), nullptr);
    // Two changes mean that the shield has both come and gone with the timings of the shipped
    // scene.
    EXPECT_GE(shieldFlips, 2);

    // Returns a copy of the text. The path is followed without checks, so it has to exist in the
    // shipped menu.
    auto textAt = [&](const char* path) { return world.find("Canvas")->findChild(path)->getComponent<engine::Text>()->text; };
    EXPECT_EQ(textAt("Title/SafeFrame/SafeArea/Diamonds/Balance"), "120");
    EXPECT_EQ(textAt("Title/SafeFrame/SafeArea/Version"), "v" + world.app().version);
    // The mission texts hide the tip while they show; then it shows a tip of the pool.
    engine::Object* tip = world.find("Canvas")->findChild("Title/Tip");
    // Waits up to 1200 frames, 20 s, and stops as soon as the tip is visible, so the test does not
    // depend on how long the mission texts stay.
    for (int i = 0; i < 1200 && !tip->activeInHierarchy(); ++i) world.frame(1.0 / 60);
    // One more frame after the tip appears, so that it can draw and write its text before it is
    // read.
    world.frame(1.0 / 60);
    EXPECT_FALSE(textAt("Title/Tip").empty());
}

TEST(MenuContent, TheIntroPlaysItsClipThenOpensTheMenu) {
    engine::resetSharedState();
    engine::World world;
    engine::Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    auto& video = engine::FakeServices::of(world.services()).video;
    video.holdVideos = true;
    world.loadScene("sc_Intro");
    world.frames(10, 1.0 / 60);
    EXPECT_EQ(world.scene().name(), "sc_Intro");
    // The clip's name comes from the shipped scene here and is not set by the test, so this also
    // checks the scene's data.
    EXPECT_EQ(video.played, (std::vector<std::string>{"intro"}));
    video.finish();
    world.frames(3, 1.0 / 60);
    EXPECT_EQ(world.scene().name(), "sc_Menu");
}

}  // namespace
