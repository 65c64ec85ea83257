// The run's screens as a first-time player meets them, in the shipped run scene: the
// how-to-play panel, the pause panel and the escape menu can be up together, and the one
// the player opened last is the one they see and press.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/pointer.h"
#include "run/keys.h"
#include "run/pause_menu.h"
#include "run/scene_controller.h"
#include "run/ship_movement.h"
#include "run/tags.h"
#include "run/time_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kHowToPlay = "Canvas/HowToPlay";
constexpr const char* kPausePanel = "Canvas/PausePanel";
constexpr const char* kEscapeMenu = "Canvas/PauseMenu";

struct FirstRun {
    // The very first run, from the menu's play button, no enemies; the finger stays down.
    void open() {
        resetSharedState();
        std::vector<std::string> errors;
        ASSERT_TRUE(loadGameContent(world, content, defaultContentDir(), errors)) << errors.front();
        world.loadScene(names::sc_Menu);
        world.frame(kFrame);
        SceneController::LoadGame();
        ASSERT_TRUE(until([&] { return world.scene().name() == names::sc_Game; }));
        if (Object* spawner = world.find("Spawner")) world.destroy(*spawner);
        world.input().fingerDown(0, finger);
        ASSERT_TRUE(until([&] {
            Object* s = world.findWithTag(tags::Player);
            return s && s->getComponent<ShipMovement>()->startMovementFinished && world.time().timeSinceLevelLoad > 3;
        }));
        ASSERT_TRUE(shown(kHowToPlay)) << "the first run shows how to play";
    }

    bool until(const std::function<bool()>& done, int limit = 60 * 20) {
        for (int i = 0; i < limit && !done(); ++i) world.frame(kFrame);
        return done();
    }
    bool shown(const char* path) {
        Object* o = findPath(world, path);
        return o && o->activeInHierarchy();
    }
    // What a touch at the centre of `path` reaches belongs to `path`.
    bool touchable(const char* path) {
        Object* target = findPath(world, path);
        if (!target || !target->activeInHierarchy()) return false;
        auto* pointer = world.system<PointerSystem>();
        for (const Object* o = pointer ? pointer->raycast(screenCenterOf(*target)) : nullptr; o; o = o->parent())
            if (o == target) return true;
        return false;
    }
    void liftFinger() {
        world.input().fingerUp(0);
        world.frames(3, kFrame);
    }
    void escape() {
        world.input().setKey("escape", true);
        world.frame(kFrame);
        world.input().setKey("escape", false);
        world.frames(2, kFrame);
    }
    // A tap on `path`, the way a finger presses a button.
    void tap(const char* path) {
        Object* o = findPath(world, path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path;
        ASSERT_TRUE(clickAt(world, screenCenterOf(*o))) << "nothing to press at " << path;
        world.frames(3, kFrame);
    }

    World world;
    Content content;
    LogCapture quiet;
    Vec2 finger{270, 700};  // clear of every button
};

}  // namespace

TEST(RunScreens, TheEscapeMenuOpensOverHowToPlayAndThePausePanelAndTakesTheTouches) {
    struct Case {
        const char* name;
        bool lifted;  // the pause panel is up under how-to-play
    };
    for (const Case c : {Case{"over how to play", false}, Case{"over how to play and the pause panel", true}}) {
        SCOPED_TRACE(c.name);
        FirstRun run;
        ASSERT_NO_FATAL_FAILURE(run.open());
        if (c.lifted) {
            run.liftFinger();
            ASSERT_TRUE(run.shown(kPausePanel));
            EXPECT_TRUE(run.touchable("Canvas/HowToPlay/Close")) << "how to play hides under the pause panel";
        }
        run.escape();
        ASSERT_TRUE(PauseMenu::GameIsPaused);
        EXPECT_TRUE(run.touchable("Canvas/PauseMenu/Resume"));
        EXPECT_TRUE(run.touchable("Canvas/PauseMenu/Quit"));
        EXPECT_FLOAT_EQ(run.world.timeScale(), 0);

        // Its own button closes it and leaves what was under it as it was.
        run.tap("Canvas/PauseMenu/Resume");
        EXPECT_FALSE(run.shown(kEscapeMenu));
        EXPECT_TRUE(run.touchable("Canvas/HowToPlay/Close"));
        EXPECT_EQ(run.shown(kPausePanel), c.lifted);
        EXPECT_FLOAT_EQ(run.world.timeScale(), c.lifted ? 0.f : 1.f);
        run.tap("Canvas/HowToPlay/Close");
        EXPECT_FALSE(run.shown(kHowToPlay));
    }
}
