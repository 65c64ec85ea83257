// The run's screens as a first-time player meets them, in the shipped run scene: the
// how-to-play panel, the pause panel and the escape menu can be up together, and the one
// the player opened last is the one they see and press.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game.h"
#include "platform/camera.h"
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
#include "support/shipped_game.h"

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
        ASSERT_TRUE(loadShippedGame(world, content));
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

// Escape while paused: the escape menu takes the pause panel's place, and the pause panel
// comes back when the menu closes, the run still paused.
TEST(RunScreens, EscapeWhilePausedShowsTheEscapeMenuAlone) {
    FirstRun run;
    ASSERT_NO_FATAL_FAILURE(run.open());
    run.tap("Canvas/HowToPlay/Close");
    run.liftFinger();
    ASSERT_TRUE(run.shown(kPausePanel));
    run.escape();
    ASSERT_TRUE(PauseMenu::GameIsPaused);
    EXPECT_TRUE(run.shown(kEscapeMenu));
    EXPECT_FALSE(run.shown(kPausePanel)) << "\"Paused\" and \"Drag to resume\" would show through the menu";
    EXPECT_FLOAT_EQ(run.world.timeScale(), 0);
    run.escape();
    EXPECT_FALSE(run.shown(kEscapeMenu));
    EXPECT_TRUE(run.shown(kPausePanel));
    EXPECT_FLOAT_EQ(run.world.timeScale(), 0);
}

namespace {

// The ship's drawn box, in world units.
Rect shipBox(World& world) {
    Object* ship = world.findWithTag(tags::Player);
    Object* look = ship ? ship->findChild("Player") : nullptr;
    const Vec3 c = look ? look->position() : Vec3{};
    const Vec3 s = look ? look->lossyScale() : Vec3{};
    return Rect{c.x - s.x / 2, c.y - s.y / 2, s.x, s.y};
}

// The part of the view the ship may use: all of it below the HUD's top row.
Rect playArea(World& world) {
    const Camera& cam = *Camera::main();
    const float h = cam.orthographicSize, w = h * cam.aspect();
    float top = h;
    for (const char* hud : {"Canvas/ScoreUI/Score", "Canvas/ScoreUI/Time"}) {
        const Rect r = screenRectOf(*findPath(world, hud));
        top = std::min(top, cam.screenToWorldPoint(Vec3{0, r.y, 0}).y);
    }
    return Rect{-w, -h, 2 * w, top + h};
}

bool inside(const Rect& inner, const Rect& outer) {
    constexpr float e = 1e-3f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

}  // namespace

// A drag or a held key toward any edge or corner leaves the whole ship on screen and clear
// of the HUD: a ship half off the bottom edge was out of reach of most enemies.
TEST(RunScreens, TheWholeShipStaysInThePlayAreaWhateverSteersIt) {
    struct Case {
        const char* name;
        Vec2 drag;          // finger travel in pixels (0: keys instead)
        const char* keys[2];
    };
    const Case cases[] = {
        {"dragged down", {0, -2000}, {}},
        {"dragged up", {0, 2000}, {}},
        {"dragged right", {2000, 0}, {}},
        {"dragged to the lower left", {-1500, -2000}, {}},
        {"keys down and left", {0, 0}, {"down", "left"}},
        {"keys up and right", {0, 0}, {"up", "right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstRun run;
        ASSERT_NO_FATAL_FAILURE(run.open());
        run.tap("Canvas/HowToPlay/Close");
        const Rect area = playArea(run.world);
        ASSERT_TRUE(inside(shipBox(run.world), area)) << "where the fly-in ends";
        if (c.keys[0]) {
            for (const char* k : c.keys)
                if (k) run.world.input().setKey(k, true);
            for (int i = 0; i < 300; ++i) {
                run.world.frame(kFrame);
                ASSERT_TRUE(inside(shipBox(run.world), area)) << "frame " << i;
            }
        } else {
            Vec2 f = run.finger;
            for (int i = 0; i < 100; ++i) {
                f = f + c.drag * 0.01f;
                run.world.input().fingerMove(0, f);
                run.world.frame(kFrame);
                ASSERT_TRUE(inside(shipBox(run.world), area)) << "frame " << i;
            }
            run.world.frames(60, kFrame);
        }
        const Rect box = shipBox(run.world);
        EXPECT_TRUE(inside(box, area));
        // ... and it did reach the edge it was steered to.
        const float reach = 0.1f;
        const std::string key = c.keys[0] ? c.keys[0] : "";
        if ((c.drag.y < 0 && c.drag.x == 0) || key == "down") {
            EXPECT_NEAR(box.y, area.y, reach);
        }
        if (c.drag.y > 0 || key == "up") {
            EXPECT_NEAR(box.y + box.height, area.y + area.height, reach);
        }
    }
}
