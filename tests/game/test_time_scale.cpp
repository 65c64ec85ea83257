// The time scale with every one of its writers running, frame after frame, in the shipped
// run scene: the touch pause and its panel, the hurt period, death, the Void Rush and its
// expiry, the escape-key menu and the scene changes. Each situation is a list of steps; after
// each step the engine's scale must hold its value on every one of the following frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game.h"
#include "platform/audio_source.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pointer.h"
#include "run/combo_manager.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/pause_menu.h"
#include "run/scene_controller.h"
#include "run/ship_movement.h"
#include "run/side_border.h"
#include "run/stats.h"
#include "run/tags.h"
#include "run/time_manager.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kRush1 = 1.275f;  // the first rush of a run: 1.2 + 0.075
constexpr float kUnchecked = -1;

enum class Do {
    Hit,          // an enemy bullet on the ship; until it is hurt
    Die,          // a hit while hurt and vulnerable; until it is dead
    HurtOver,     // until the hurt period is over
    Lift,         // the finger leaves the screen; until the pause panel shows
    Drag,         // the finger comes back and drags; until the panel is gone
    Rush,         // the combo arms and counts down; until the rush runs
    Expiry,       // until the rush's expiry has begun
    RushDone,     // until the manager has switched itself off
    Escape,       // one press of the escape key; until the menu has toggled
    MainMenu,     // the escape menu's "Main menu"; until the menu scene is up
    NewRun,       // the menu's play button; until the ship has flown in
};

struct Step {
    Do what;
    int frames;   // then this many frames...
    float scale;  // ...on each of which the engine runs at this scale (kUnchecked: any)
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The shipped game from its menu, one per situation.
struct RunRig {
    void open() {
        resetSharedState();
        ASSERT_TRUE(loadShippedGame(world, content));
        world.store().setInt(keys::HowToPlay, 1);
        world.loadScene(names::sc_Menu);
        world.frame(kFrame);
    }

    bool until(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit && !done(); ++i) world.frame(kFrame);
        return done();
    }

    // From the menu into a quiet run (no spawner), the finger down and the ship flown in,
    // past the first seconds in which lifting the finger does not pause.
    bool newRun() {
        SceneController::LoadGame();
        if (!until([&] { return world.scene().name() == names::sc_Game; })) return false;
        if (Object* spawner = world.find("Spawner")) world.destroy(*spawner);
        finger = {270, 300};
        world.input().fingerDown(0, finger);
        return until([&] {
            Object* s = world.findWithTag(tags::Player);
            return s && s->getComponent<ShipMovement>()->startMovementFinished && world.time().timeSinceLevelLoad > 3;
        });
    }

    bool hitShip() {
        Object* ship = world.findWithTag(tags::Player);
        Object* bullet = world.findTemplate("EnemyBullet");
        if (!ship || !bullet) return false;
        world.instantiate(*bullet, ship->position());
        return true;
    }

    bool shown(const char* path) {
        Object* o = findPath(world, path);
        return o && o->activeInHierarchy();
    }

    bool comboOn() {
        Object* gm = world.find(names::GameManager);
        auto* combo = gm ? gm->getComponent<ComboManager>() : nullptr;
        return combo && combo->enabled();
    }

    // Kills feed the combo and report every hit to the border, as enemies do.
    void killsWorth(int combo) {
        SideBorder::comboValue = combo;
        SideBorder::AdjustSideBorderColor(Color::red());
    }

    // Does the step; false when what it waits for never came.
    bool run(Do what) {
        switch (what) {
        case Do::Hit:
            return hitShip() && until([] { return LossConditions::hurt; }, 10);
        case Do::Die: {
            Object* ship = world.findWithTag(tags::Player);
            return ship && until([&] { return ship->getComponent<CircleCollider>()->enabled(); }) && hitShip() &&
                   until([] { return LossConditions::hasLost; }, 10);
        }
        case Do::HurtOver:
            return until([] { return !LossConditions::hurt; });
        case Do::Lift:
            world.input().fingerUp(0);
            return until([&] { return shown("Canvas/PausePanel"); }, 10);
        case Do::Drag:
            world.input().fingerDown(0, finger);
            world.frame(kFrame);
            finger.y += 30;
            world.input().fingerMove(0, finger);
            return until([&] { return !shown("Canvas/PausePanel"); }, 10);
        case Do::Rush:
            killsWorth(121);  // arms the manager
            killsWorth(132);  // the countdown starts
            return until([] { return ComboManager::comboBegan; });
        case Do::Expiry:
            return until([] { return SideBorder::comboValue == 0; });
        case Do::RushDone:
            return until([&] { return !comboOn(); });
        case Do::Escape: {
            const bool was = PauseMenu::GameIsPaused;
            world.input().setKey("escape", true);
            world.frame(kFrame);
            world.input().setKey("escape", false);
            return PauseMenu::GameIsPaused != was && shown("Canvas/PauseMenu") == PauseMenu::GameIsPaused;
        }
        case Do::MainMenu: {
            Object* quit = findPath(world, "Canvas/PauseMenu/Quit");
            Button* button = quit ? quit->getComponent<Button>() : nullptr;
            if (!button) return false;
            button->press();
            return until([&] { return world.scene().name() == names::sc_Menu; }, 10);
        }
        case Do::NewRun:
            return newRun();
        }
        return false;
    }

    World world;
    Content content;
    Vec2 finger;
    LogCapture quiet;
};

const char* nameOf(Do d) {
    static const char* names[] = {"Hit",      "Die",    "HurtOver", "Lift",     "Drag",  "Rush",
                                  "Expiry",   "RushDone", "Escape", "MainMenu", "NewRun"};
    return names[static_cast<int>(d)];
}

}  // namespace

TEST(TimeScale, EveryWriterGoesThroughTheSameRulesFrameAfterFrame) {
    const Case cases[] = {
        // Pause wins over the hurt period, on every frame, and gives it back on resume.
        {"pause x hurt", {{Do::Hit, 30, 0.7f}, {Do::Lift, 120, 0}, {Do::Drag, 30, 0.7f}, {Do::HurtOver, 30, 1}}},
        // Death freezes over a running rush, until the menu takes over at 1.
        {"death x rush", {{Do::Rush, 30, kRush1}, {Do::Hit, 10, 0.7f}, {Do::Die, 40, 0}}},
        // ... and over its expiry ramp.
        {"death x expiry", {{Do::Rush, 1, kRush1}, {Do::Expiry, 0, kUnchecked}, {Do::Hit, 0, 0.7f}, {Do::Die, 40, 0}}},
        // A finished rush leaves no speed behind for a later hurt period.
        {"rush done x hit", {{Do::Rush, 1, kRush1}, {Do::RushDone, 30, 1}, {Do::Hit, 30, 0.7f}, {Do::HurtOver, 60, 1}}},
        // The escape menu pauses a rush and gives it back.
        {"escape menu x run", {{Do::Escape, 60, 0}, {Do::Escape, 30, 1}, {Do::Rush, 1, kRush1},
                               {Do::Escape, 60, 0}, {Do::Escape, 30, kRush1}}},
        // Its "Main menu" leaves a menu that runs, and the next run's escape pauses again.
        {"escape menu to main menu", {{Do::Hit, 1, 0.7f}, {Do::Escape, 10, 0}, {Do::MainMenu, 60, 1},
                                      {Do::NewRun, 30, 1}, {Do::Escape, 30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig rig;
        World& world = rig.world;
        rig.open();
        bool held = rig.newRun();
        EXPECT_TRUE(held) << "the run never started";
        for (const Step& s : c.steps) {
            if (!rig.run(s.what)) {
                ADD_FAILURE() << nameOf(s.what) << ": what the step waits for never came";
                held = false;
                break;
            }
            const double before = world.time().time;
            for (int i = 0; i < s.frames && held; ++i) {
                world.frame(kFrame);
                if (s.scale != kUnchecked && std::fabs(world.timeScale() - s.scale) > 1e-5f) {
                    ADD_FAILURE() << "after " << nameOf(s.what) << ", frame " << i << ": the engine runs at "
                                  << world.timeScale() << ", not " << s.scale;
                    held = false;
                }
            }
            if (!held) break;
            if (s.scale == 0) {
                EXPECT_DOUBLE_EQ(world.time().time, before) << "game time ran after " << nameOf(s.what);
            }
        }
        if (held && LossConditions::hasLost) {
            // The score the run ends on is the one the record keeps: nothing pays late.
            EXPECT_TRUE(rig.until([&] { return world.scene().name() == names::sc_Menu; }, 120));
            world.frames(2, kFrame);
            EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
            EXPECT_EQ(world.store().getInt(keys::prevscore), Stats::score);
            EXPECT_EQ(Stats::voidRushesComplete, 0);
            EXPECT_EQ(world.store().getInt(keys::voidrushescompleted), 0);
        }
    }
}

// A pause made and lifted while hurt sounds and saves once: it does not fire again every
// other frame as the hurt period asks for its own scale.
TEST(TimeScale, APauseDuringTheHurtPeriodStartsOnce) {
    RunRig rig;
    World& world = rig.world;
    rig.open();
    ASSERT_TRUE(rig.newRun());
    // Past the first five seconds, so the pause has its sound.
    ASSERT_TRUE(rig.until([&] { return world.time().timeSinceLevelLoad > 5.1; }));
    ASSERT_TRUE(rig.run(Do::Hit));
    auto* audio = world.system<AudioSystem>();
    world.input().fingerUp(0);
    world.frames(3, kFrame);
    const long long afterPause = audio->oneShotsPlayed();
    world.frames(120, kFrame);
    EXPECT_EQ(audio->oneShotsPlayed(), afterPause);
    EXPECT_FLOAT_EQ(TimeManager::prevSavedPauseTime, 0.7f);
}

// Shared state outlives scenes: a run that ended paused, dead or in a rush leaves nothing
// for the next scene.
TEST(TimeManagerRules, ASceneChangeDropsEveryRequestAndStartsAtOne) {
    resetSharedState();
    World world;
    world.registerScene("next", [](World&) {});
    world.createObject("Time").addComponent<TimeManager>();
    for (auto who : {TimeManager::Ask::TouchPause, TimeManager::Ask::PausePanel, TimeManager::Ask::PauseMenu,
                     TimeManager::Ask::Death, TimeManager::Ask::Hurt, TimeManager::Ask::RushExpiry})
        TimeManager::request(who, 0.7f);
    TimeManager::request(TimeManager::Ask::Rush, 1.5f);
    world.frame(kFrame);
    ASSERT_FLOAT_EQ(world.timeScale(), 0);
    world.loadScene("next");
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(world.timeScale(), 1);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 1);
    EXPECT_FALSE(TimeManager::holds(TimeManager::Ask::Rush));
}
