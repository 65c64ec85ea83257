// Scene changes, the menu's opening panel, the run's touch pause, the escape-key pause
// menu and the back key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas_group.h"
#include "run/keys.h"
#include "run/load_selected_panel_menu.h"
#include "run/loss_conditions.h"
#include "run/pause_and_settings.h"
#include "run/pause_menu.h"
#include "run/pause_ui.h"
#include "run/scene_class.h"
#include "run/scene_controller.h"
#include "run/scene_loader.h"
#include "run/tags.h"
#include "run/time_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

// Menu scene: a title object and the three panels, opened by loadSelectedPanelMenu.
void buildMenu(World& w) {
    // The panels are created active, so one that ends up hidden was hidden by the menu component.
    // The component gets plain pointers, set here before its first frame.
    Object& title = w.createObject("Title");
    Object& shop = w.createObject("Shop");
    Object& upgrades = w.createObject("Upgrades");
    Object& end = w.createObject("End");
    auto& menu = w.createObject("Menu").addComponent<loadSelectedPanelMenu>();
    menu.TitleObjects = {&title};
    menu.Shop = &shop;
    menu.Upgrades = &upgrades;
    menu.End = &end;
}

// Which of the menu's panels are showing, as one string.
std::string shownPanels(World& w) {
    // The names are tried in a fixed order and joined with "+", so two panels open at once would
    // read "Title+Shop" and fail a comparison with a single name. An empty string means that none
    // is showing.
    std::string s;
    for (const char* n : {"Title", "Shop", "Upgrades", "End"}) {
        Object* o = nullptr;
        for (const auto& obj : w.scene().objects())
            if (obj->name == n) o = obj.get();
        if (o && o->activeSelf()) s += s.empty() ? n : std::string("+") + n;
    }
    return s;
}

class SceneFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        // Registering only stores the builder; it runs when a test loads the scene, so a test can
        // fill the record first.
        world.registerScene(names::sc_Menu, buildMenu);
        world.registerScene(names::sc_Game, [](World& w) { w.createObject("Run"); });
    }
    World world;
};

}  // namespace

TEST_F(SceneFlowTest, MenuOpensOnTheStoredPanelAndThenForgetsIt) {
    struct Case {
        const char* stored;  // nullptr: no key
        const char* shown;
        bool logged;
    } cases[] = {
        {nullptr, "Title", false}, {"Title", "Title", false}, {"Shop", "Shop", false},
        {"Upgrades", "Upgrades", false}, {"End", "End", false}, {"Workshop", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // A world of its own gives the case an empty store. In a shared one the "Title" written by
        // the previous round would stand in for the absent key.
        World w;
        w.registerScene(names::sc_Menu, buildMenu);
        if (c.stored) w.store().setString(keys::menuPanel, c.stored);
        LogCapture log;
        w.loadScene(names::sc_Menu);
        // The scene changes at the end of the first frame and its components start in the second,
        // which is when the panel is chosen.
        w.frames(2, kFrame);
        EXPECT_EQ(shownPanels(w), c.shown);
        EXPECT_EQ(log.contains("names no menu panel"), c.logged);
        // The key is reset whichever way the case went, even when it was absent or named no panel,
        // so a later visit opens on the title.
        EXPECT_EQ(w.store().getString(keys::menuPanel), "Title");
    }
}

TEST_F(SceneFlowTest, AMenuPanelOfTheWrongTypeShowsNothingAndIsReset) {
    // An integer under a text key is not treated like a missing key: a missing one opens the
    // title, this one opens nothing.
    world.store().setInt(keys::menuPanel, 3);  // a damaged record
    world.loadScene(names::sc_Menu);
    world.frames(2, kFrame);
    EXPECT_EQ(shownPanels(world), "");
    EXPECT_EQ(world.store().getString(keys::menuPanel), "Title");
}

TEST_F(SceneFlowTest, GameOverLandsOnTheEndPanelAndTheNextMenuVisitOnTheTitle) {
    auto& controller = world.createObject("Buttons").addComponent<SceneController>();
    controller.LoadGame();  // asynchronous: one frame later
    // One frame is not enough for the asynchronous load, so the old scene must still be active
    // after it.
    world.frame(kFrame);
    EXPECT_NE(world.scene().name(), names::sc_Game);
    world.frame(kFrame);
    ASSERT_EQ(world.scene().name(), names::sc_Game);

    // The load has to work with game time stopped and must also set the scale back to 1, or the
    // menu would open frozen.
    world.setTimeScale(0);  // death froze the run
    SceneController::LoadEnd();
    world.frame(kFrame);  // at once: this frame
    ASSERT_EQ(world.scene().name(), names::sc_Menu);
    EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
    // The menu is loaded but its components have yet to start, so the panel is chosen in this
    // frame.
    world.frame(kFrame);
    EXPECT_EQ(shownPanels(world), "End");

    auto& again = world.createObject("Buttons").addComponent<SceneController>();
    // This load does not write the panel key. The title appears because the visit to the end panel
    // already reset it.
    again.LoadMenu();  // keeps the panel
    world.frames(3, kFrame);
    EXPECT_EQ(shownPanels(world), "Title");
}

TEST_F(SceneFlowTest, ShopAndUpgradesButtonsOpenTheirPanelsAtTimeScaleOne) {
    struct Case {
        void (SceneController::*load)();
        const char* panel;
    } cases[] = {{&SceneController::LoadShop, "Shop"}, {&SceneController::LoadUpgrades, "Upgrades"}};
    for (const Case& c : cases) {
        auto& controller = world.createObject("Buttons").addComponent<SceneController>();
        // Both the manager's scale and the world's are put in the frozen state, because the checks
        // below expect both to return to 1.
        TimeManager::request(TimeManager::Ask::Death);  // left from a frozen run
        world.setTimeScale(0);
        (controller.*c.load)();
        // The panel name is stored during the call itself, before the menu scene exists to read
        // it.
        EXPECT_EQ(world.store().getString(keys::menuPanel), c.panel);
        // One frame more than a direct load needs, as the controller's loads can land a frame
        // later.
        world.frames(3, kFrame);
        EXPECT_EQ(shownPanels(world), c.panel);
        EXPECT_FLOAT_EQ(TimeManager::timeScale, 1.0f);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
    }
}

TEST_F(SceneFlowTest, PlainLoadsChangeSceneThisFrameAndAnUnknownSceneIsLoggedNotLoaded) {
    SceneClass::LoadGame();
    world.frame(kFrame);
    EXPECT_EQ(world.scene().name(), names::sc_Game);
    // Capture begins after the good load, so the message found below comes from the unknown scene.
    LogCapture log;
    SceneClass::LoadEnd();  // this build has no "sc_End"
    world.frame(kFrame);
    // A failed load leaves the current scene running, and the next valid request still goes
    // through.
    EXPECT_EQ(world.scene().name(), names::sc_Game);
    EXPECT_TRUE(log.contains("sc_End"));
    SceneClass::LoadMenu();
    world.frame(kFrame);
    EXPECT_EQ(world.scene().name(), names::sc_Menu);
}

TEST_F(SceneFlowTest, SceneLoaderFadesForOneSecondAfterItsDelay) {
    struct Case {
        float delay, fade;
        double expectedChange;  // scaled seconds after the call
        // The fade begins at delay minus fade, and the scene changes one second later whatever the
        // fade length. With 3 and 2 it begins at 1 s and changes at 2 s. The alpha climbs at one
        // over the fade length, so a quarter second gives 0.25 / 0.5 = 0.5 or 0.25 / 2 = 0.125,
        // and a fade of zero is full at once.
        float alphaAQuarterSecondIntoTheFade;
    } cases[] = {{3, 0.5f, 2.5 + 1, 0.5f}, {3, 2, 1 + 1, 0.125f}, {2, 0, 2 + 1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        World w;
        w.registerScene(names::sc_Menu, [](World&) {});
        Object& o = w.createObject("Loader");
        auto& overlay = w.createObject("Overlay").addComponent<CanvasGroup>();
        // A visible starting alpha makes it possible to see that the loader clears the overlay
        // when it starts.
        overlay.alpha = 0.7f;
        auto& loader = o.addComponent<SceneLoader>();
        loader.sceneLoadDelay = c.delay;
        loader.sceneFadeDuration = c.fade;
        loader.sceneFadeOverlay = &overlay;
        w.frame(kFrame);
        EXPECT_FLOAT_EQ(overlay.alpha, 0.0f);
        // Taken after the start frame, so the delay is measured from the call and not from the
        // creation of the world.
        double start = w.time().time;
        loader.LoadScene(names::sc_Menu);
        double fadeStart = start + c.delay - c.fade;
        while (w.time().time < fadeStart + 0.25) w.frame(kFrame);
        // The loop above can overshoot by up to a frame, which at the fastest gradual fade is
        // 0.0167 / 0.5 = 0.033 of alpha, so the tolerance is just above that.
        EXPECT_NEAR(overlay.alpha, c.alphaAQuarterSecondIntoTheFade, 0.04f);
        while (w.scene().name() != names::sc_Menu && w.time().time < start + 10) w.frame(kFrame);
        // Three frames of slack cover the overshoot and the frame in which the change lands.
        EXPECT_NEAR(w.time().time - start, c.expectedChange, 0.05);
    }
}

TEST_F(SceneFlowTest, RestartSceneReloadsTheActiveScene) {
    int builds = 0;
    world.registerScene(names::sc_Game, [&builds](World& w) {
        ++builds;
        // No overlay is assigned, so the restart also has to work without one.
        auto& l = w.createObject("Loader").addComponent<SceneLoader>();
        l.sceneLoadDelay = 0.5f;
        l.sceneFadeDuration = 0.5f;
    });
    world.loadScene(names::sc_Game);
    world.frame(kFrame);
    ASSERT_EQ(builds, 1);
    world.findObjectOfType<SceneLoader>()->RestartScene();
    // With delay and fade equal the fade begins at once and the reload comes after about one
    // second. The 90 frames are 1.5 s, enough for one reload, and a count of exactly 2 shows that
    // it does not repeat.
    world.frames(90, kFrame);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(world.scene().name(), names::sc_Game);
}

// ---- the run's touch pause ---------------------------------------------------------------

namespace {

class PauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        auto* audio = world.system<AudioSystem>();
        // The clips must be in the library under the names that buildRun gives the pause
        // component, or the one-shot counts would have nothing to play.
        for (const char* n : {"pausestart", "resume"}) {
            AudioClip clip;
            clip.name = n;
            clip.samples.assign(480, 0.1f);
            audio->library()[n] = std::make_shared<const AudioClip>(clip);
        }
        world.registerScene(names::sc_Game, [this](World& w) { buildRun(w); });
    }

    // Runs again at every load of the game scene and replaces the pointers kept by the fixture, so
    // after a reload the tests look at the new run's objects. A pointer copied before a load must
    // not be used after it.
    void buildRun(World& w) {
        w.createObject("TimeManager").addComponent<TimeManager>();
        Object& pausePanel = w.createObject("PausePanel");
        pausePanel.addComponent<pauseUI>();
        pausePanel.setActive(false);
        Object& score = w.createObject("ScoreUI");
        Object& howto = w.createObject("HowToPlay");
        howto.setActive(false);
        Object& audioObj = w.createObject("Audio");
        sound = &audioObj.addComponent<AudioSource>();
        Object& musicObj = w.createObject("Music");
        music = &musicObj.addComponent<AudioSource>();
        // Not 1, so that both the halving during a pause (0.4) and the return to the original
        // volume can be told from fixed values.
        music->volume = 0.8f;
        music->music = true;
        filter = &musicObj.addComponent<LowPassFilter>();
        pause = &w.createObject("Pause").addComponent<PauseAndSettings>();
        pause->pauseUI = &pausePanel;
        pause->scoreUI = &score;
        pause->howtoplayUI = &howto;
        pause->sound = sound;
        pause->music = music;
        pause->pauseStartSound = "pausestart";
        pause->pauseSound = "resume";
        pausePanelObj = &pausePanel;
        scoreObj = &score;
        howtoObj = &howto;
    }

    // A run whose how-to-play panel has been seen already, finger resting on the screen.
    void startRun(bool firstRunEver = false, bool fingerDown = true) {
        // A value of 1 marks the how-to-play panel as seen. It would otherwise open with the run
        // and block the resume.
        if (!firstRunEver) world.store().setInt(keys::HowToPlay, 1);
        // The finger goes down before the load, so the run does not begin without a touch.
        if (fingerDown) world.input().fingerDown(0, finger);
        world.loadScene(names::sc_Game);
        world.frames(2, kFrame);  // the change lands at the end of the first; the run starts in the second
    }

    // A lifted finger is still reported, as ended, in the next frame; it is gone in the one after.
    void lift() {
        world.input().fingerUp(0);
        world.frames(2, kFrame);
    }

    // Frames until the run scene has been loaded for `seconds` (scaled), or until the
    // level clock has stood still for a second of frames (the run is paused).
    void runUntil(double seconds) {
        // Once paused, the level clock no longer advances and could never reach the target. Sixty
        // unchanged frames in a row end the wait, and any advance starts the count again.
        int still = 0;
        while (world.time().timeSinceLevelLoad < seconds && still < 60) {
            double before = world.time().timeSinceLevelLoad;
            world.frame(kFrame);
            still = world.time().timeSinceLevelLoad == before ? still + 1 : 0;
        }
    }

    // Moves the finger upward from wherever the last drag left it. It has to be down already, and
    // one call is one frame of travel.
    void drag(float pixels) {
        finger.y += pixels;
        world.input().fingerMove(0, finger);
        world.frame(kFrame);
    }

    long long oneShots() { return world.system<AudioSystem>()->oneShotsPlayed(); }
    // The pause panel's own flag stands for the paused state, so a run frozen by death does not
    // count as paused.
    bool paused() const { return pausePanelObj->activeSelf(); }

    World world;
    Vec2 finger{270, 300};
    PauseAndSettings* pause = nullptr;
    AudioSource* sound = nullptr;
    AudioSource* music = nullptr;
    LowPassFilter* filter = nullptr;
    Object* pausePanelObj = nullptr;
    Object* scoreObj = nullptr;
    Object* howtoObj = nullptr;
};

}  // namespace

TEST_F(PauseTest, FingerUpPausesOnlyAfterTwoAndAHalfSeconds) {
    startRun(false, false);
    // The wait can overrun its target by less than a frame, so it ends before 2.487 s here and
    // before 2.527 s in the next call, one on either side of the limit.
    runUntil(2.47);  // one frame before 2.5 s
    EXPECT_FALSE(paused());
    EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
    runUntil(2.51);  // one frame after
    EXPECT_TRUE(paused());
    EXPECT_FALSE(scoreObj->activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    EXPECT_FLOAT_EQ(filter->cutoffFrequency, 400.0f);
    double frozenAt = world.time().timeSinceLevelLoad;
    world.frames(60, kFrame);
    EXPECT_TRUE(paused());
    // Exact equality is right here: at scale zero a frame adds nothing to the level clock.
    EXPECT_DOUBLE_EQ(world.time().timeSinceLevelLoad, frozenAt);
}

TEST_F(PauseTest, PauseSoundOnlyFromFiveSecondsOn) {
    for (double liftAt : {3.0, 6.0}) {
        SCOPED_TRACE(liftAt);
        // The static state is cleared but the world is kept, so the one-shot total carries over
        // and has to be compared with a count taken in the same round.
        resetSharedState();
        startRun();
        runUntil(liftAt);
        long long before = oneShots();
        lift();
        EXPECT_TRUE(paused());
        // Lifting at 3 s pauses silently, and lifting at 6 s plays one sound.
        EXPECT_EQ(oneShots() - before, liftAt < 5 ? 0 : 1);
        world.input().fingerDown(0, finger);  // for the next round
        world.frame(kFrame);
    }
}

// A resume counts the finger's travel since the pause as a share of the screen's height:
// a slow drag resumes as well as a quick one, and a dense phone screen needs no faster a
// hand than a desktop window.
TEST_F(PauseTest, ADragOfAFewPointsResumesHoweverSlowAtAnyPixelDensity) {
    struct Case {
        const char* name;
        int height;    // screen pixels
        float stepPx;  // finger travel a frame
    };
    const Case cases[] = {
        {"desktop window, 1 px a frame", 960, 1.0f},
        {"dense phone, 1 px a frame", 2880, 1.0f},
        {"desktop window, one quick flick", 960, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedState();
        // Sizes are 540 by 960 and 1620 by 2880, so the dense screen has three times the pixels
        // along the drag.
        world.screen().setSize(c.height * 9 / 16, c.height);
        finger = {100, 100};
        startRun();
        runUntil(3);
        lift();
        ASSERT_TRUE(paused());
        world.input().fingerDown(0, finger);
        // The touch gets a frame of its own, so the travel counted below starts from where the
        // finger landed.
        world.frame(kFrame);
        // The distance scales with the height: the phone case needs three times the pixels of the
        // desktop case, and so the same share of the screen.
        const float needed = PauseAndSettings::kResumeDragShare * static_cast<float>(c.height);
        float travelled = 0;
        long long before = oneShots();
        // The bound is past twice the needed distance, so a resume that never comes ends the loop
        // and fails the check after it.
        while (paused() && travelled < 2 * needed + 40) {
            drag(c.stepPx);
            travelled += c.stepPx;
            // The share has to be exceeded, not just reached, so at exactly the needed distance
            // the run must still be paused.
            if (travelled <= needed) {
                ASSERT_TRUE(paused()) << travelled << " of " << needed << " pixels";
            }
        }
        EXPECT_FALSE(paused()) << "after " << travelled << " pixels";
        // The flick travels 20 pixels a frame, so a resume may be late by up to one step but no
        // more.
        EXPECT_LE(travelled, needed + c.stepPx);
        EXPECT_TRUE(scoreObj->activeSelf());
        EXPECT_FLOAT_EQ(TimeManager::timeScale, 1.0f);
        EXPECT_FLOAT_EQ(music->volume, 0.8f);
        EXPECT_FLOAT_EQ(filter->cutoffFrequency, 10000.0f);
        EXPECT_EQ(oneShots() - before, 1);
        // The manager holds the resumed scale already; the world's own scale is checked only after
        // one more frame.
        world.frame(kFrame);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
    }
}

TEST_F(PauseTest, TravelBeforeThePauseDoesNotCountTowardTheResume) {
    startRun();
    runUntil(3);
    // These 30 pixels would be enough to resume if they counted, as another test resumes with a
    // single drag of 30. The two pixels after the pause must therefore be measured from a fresh
    // start.
    for (int i = 0; i < 30; ++i) drag(1);  // running: the finger wanders
    lift();
    ASSERT_TRUE(paused());
    world.input().fingerDown(0, finger);
    world.frame(kFrame);
    drag(2);
    EXPECT_TRUE(paused());
}

TEST_F(PauseTest, AnArrowKeyKeepsTheRunGoingAndResumesIt) {
    startRun(false, false);
    world.input().setKey("left", true);
    runUntil(3);
    EXPECT_FALSE(paused()) << "a held steering key counts as a finger";
    world.input().setKey("left", false);
    // The run is already past 2.5 s, so letting go of the key pauses in the very next frame.
    world.frame(kFrame);
    ASSERT_TRUE(paused());
    // A key resumes by being pressed, with no distance to cover as a finger has.
    world.input().setKey("up", true);
    world.frame(kFrame);
    EXPECT_FALSE(paused());
}

TEST_F(PauseTest, ResumeRestoresTheTimeScaleInForceWhenThePauseBegan) {
    // One value is below 1 and one above, so a resume that simply set the scale to 1 would fail
    // both.
    for (float inForce : {0.7f, 1.275f}) {
        SCOPED_TRACE(inForce);
        resetSharedState();
        startRun();
        runUntil(3);
        TimeManager::request(TimeManager::Ask::Rush, inForce);  // the hurt period or a rush
        world.frame(kFrame);
        lift();
        ASSERT_TRUE(paused());
        // The scale must be saved before the pause sets it to zero, or there would be nothing to
        // go back to.
        EXPECT_FLOAT_EQ(TimeManager::prevSavedPauseTime, inForce);
        world.input().fingerDown(0, finger);
        world.frame(kFrame);
        drag(30);
        world.frame(kFrame);
        EXPECT_FLOAT_EQ(world.timeScale(), inForce);
    }
}

TEST_F(PauseTest, HowToPlayShowsOnTheFirstRunOnlyAndBlocksTheResume) {
    startRun(true, false);
    EXPECT_TRUE(howtoObj->activeSelf());
    EXPECT_EQ(world.store().getInt(keys::HowToPlay), 1);
    runUntil(2.6);
    world.frame(kFrame);
    ASSERT_TRUE(paused());
    world.input().fingerDown(0, finger);
    world.frame(kFrame);
    // Forty pixels are more than a resume needs, so it is the open how-to-play panel that holds
    // the run here.
    drag(40);
    EXPECT_TRUE(paused());
    howtoObj->setActive(false);  // the player closes it
    drag(40);
    EXPECT_FALSE(paused());

    world.loadScene(names::sc_Game);  // the next run
    world.frames(2, kFrame);
    // The load rebuilt the run, so this is the new panel, which stays closed because the first run
    // stored the key as 1.
    EXPECT_FALSE(howtoObj->activeSelf());
}

TEST_F(PauseTest, NoPauseOrResumeAfterDeath) {
    startRun(false, false);
    // Only the flag is set, without a real death, so the clock keeps running and the missing
    // finger alone could cause a pause.
    LossConditions::hasLost = true;
    runUntil(4);
    EXPECT_FALSE(paused());
    EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);

    // Frozen by death, a drag does not bring the run back.
    TimeManager::request(TimeManager::Ask::Death);
    // The freeze requested from the manager is given a frame to reach the world before the finger
    // comes down.
    world.frame(kFrame);
    world.input().fingerDown(0, finger);
    world.frame(kFrame);
    drag(40);
    EXPECT_FLOAT_EQ(world.timeScale(), 0.0f);
    // The stopped clock must not be taken for a pause either, so the panel stays hidden
    // throughout.
    EXPECT_FALSE(paused());
}

// ---- escape-key pause menu and back key ------------------------------------------------

TEST_F(SceneFlowTest, EscapeTogglesThePauseMenuOncePerPress) {
    world.createObject("Time").addComponent<TimeManager>();
    Object& menuUI = world.createObject("PauseMenuUI");
    menuUI.setActive(false);
    auto& menu = world.createObject("PauseMenu").addComponent<PauseMenu>();
    menu.pauseMenuUI = &menuUI;
    world.frame(kFrame);

    world.input().setKey("escape", true);
    world.frames(5, kFrame);  // held: one toggle
    EXPECT_TRUE(PauseMenu::GameIsPaused);
    EXPECT_TRUE(menuUI.activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 0.0f);

    world.input().setKey("escape", false);
    // The release needs a frame of its own; without it the key would still look held and the
    // second press would not register as new.
    world.frame(kFrame);
    world.input().setKey("escape", true);
    world.frame(kFrame);
    EXPECT_FALSE(PauseMenu::GameIsPaused);
    EXPECT_FALSE(menuUI.activeSelf());
    EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
}
