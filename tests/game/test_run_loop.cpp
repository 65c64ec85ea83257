// A whole run through the real scenes: menu, fly-in, drag, gun, a hurt, death, the record,
// and back to the menu's end panel.
#include <gtest/gtest.h>

#include "game.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/player_shooting.h"
#include "run/scene_controller.h"
#include "run/ship_movement.h"
#include "run/stats.h"
#include "run/time_manager.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

class RunLoop : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        ASSERT_TRUE(loadShippedGame(world, content));
        world.loadScene("sc_Menu");
        world.frame(kFrame);
    }

    void framesUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit && !done(); ++i) world.frame(kFrame);
        ASSERT_TRUE(done());
    }

    // Starts a run from the menu and waits for the ship to finish its fly-in.
    Object& startRun() {
        SceneController::LoadGame();
        framesUntil([&] { return world.scene().name() == "sc_Game"; });
        if (Object* spawner = world.find("Spawner")) world.destroy(*spawner);  // no enemies: bullets come from the test
        world.input().fingerDown(0, {270, 300});
        Object* ship = world.findWithTag("Player");
        EXPECT_NE(ship, nullptr);
        framesUntil([&] { return ship->getComponent<ShipMovement>()->startMovementFinished; });
        return *ship;
    }

    // An enemy bullet dropped onto the ship.
    void hitShip(Object& ship) {
        Object* t = world.findTemplate("EnemyBullet");
        ASSERT_NE(t, nullptr);
        world.instantiate(*t, ship.position());
    }

    void dieWithScore(Object& ship, int score) {
        Stats::score = score;
        hitShip(ship);
        framesUntil([] { return LossConditions::hurt; });
        framesUntil([&] { return ship.getComponent<CircleCollider>()->enabled(); });  // invulnerability over
        hitShip(ship);
        framesUntil([] { return LossConditions::hasLost; });
        framesUntil([&] { return world.scene().name() == "sc_Menu" && world.find("End") != nullptr; }, 200);
    }

    World world;
    Content content;
};

}  // namespace

TEST_F(RunLoop, FlyInDragGunHurtDeathAndTheEndPanel) {
    Object& ship = startRun();
    EXPECT_NEAR(ship.position().y, -3.0f, 0.11f);
    EXPECT_NEAR(ship.position().x, 0.0f, 1e-4f);

    // The drag: one world unit of finger travel moves the target by inputScaling, 2 on the
    // first run and the value the record now holds for the next.
    EXPECT_FLOAT_EQ(ShipMovement::inputScaling, 2.0f);
    EXPECT_FLOAT_EQ(world.store().getFloat(keys::InputScaling), 2.0f);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 from = ship.position();
    Vec2 finger = world.input().getTouch(0).position;
    Vec2 oneUnit = cam->worldToScreenPoint({1, 0, 0}).xy() - cam->worldToScreenPoint({0, 0, 0}).xy();
    // The ship only moves on frames where the finger moves, so drag in small steps.
    auto drag = [&](Vec2 to, int steps) {
        Vec2 at = world.input().getTouch(0).position;
        for (int i = 1; i <= steps; ++i) {
            world.input().fingerMove(0, at + (to - at) * (static_cast<float>(i) / steps));
            world.frame(kFrame);
        }
    };
    drag(finger + oneUnit, 10);
    EXPECT_NEAR(ship.position().x, from.x + 2.0f, 0.01f);
    EXPECT_NEAR(ship.position().y, from.y, 0.01f);
    // Far to the right: the target is clamped to the play area's edge, the whole ship on
    // screen.
    const float edge = ship.getComponent<ShipMovement>()->playArea().maxX;
    EXPECT_LT(edge, cam->orthographicSize * cam->aspect());
    drag(finger + oneUnit * 6.0f, 30);
    EXPECT_NEAR(ship.position().x, edge, 0.01f);
    // Re-anchored at the edge: moving back moves the ship back at once.
    drag(finger + oneUnit * 5.5f, 5);
    EXPECT_NEAR(ship.position().x, edge - 1.0f, 0.01f);

    // A first launch plays "Alpha": three bullets a volley at a half-width of 4.6 degrees,
    // volleys 0.25 s apart.
    EXPECT_EQ(world.store().getString(keys::shipskin), "Alpha");
    EXPECT_EQ(PlayerShooting::numberOfBullets, 3);
    EXPECT_NEAR(PlayerShooting::multipleBulletsAngle, 4.6f, 1e-5f);
    int fired = Stats::bulletsFired;
    world.frames(60, kFrame);
    EXPECT_EQ(Stats::bulletsFired - fired, 12);

    // A hit hurts: time slows, the background flashes red, the ship goes black, then red.
    hitShip(ship);
    world.frames(2, kFrame);
    ASSERT_TRUE(LossConditions::hurt);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 0.7f);
    Object* bg = world.find("HurtBackground");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getComponent<SpriteRenderer>()->color, (Color{1, 0, 0, 0.7f}));
    auto* body = ship.findChild("Player")->getComponent<SpriteRenderer>();
    EXPECT_EQ(body->color, Color::black());
    world.frames(40, kFrame);  // 0.3 s of game time at 0.7 is about 26 frames
    EXPECT_EQ(body->color, Color::red());

    // A second hit after the invulnerability kills; the run is recorded once, and 0.75 s
    // of real time later the menu opens on its end panel.
    hitShip(ship);
    world.frame(kFrame);
    world.frame(kFrame);
    ASSERT_TRUE(LossConditions::hasLost);
    EXPECT_EQ(Stats::gameOverCalls, 1);
    world.frames(40, kFrame);  // 0.67 s: still in the run, frozen
    EXPECT_EQ(world.scene().name(), "sc_Game");
    world.frames(8, kFrame);
    EXPECT_EQ(world.scene().name(), "sc_Menu");
    world.frame(kFrame);
    EXPECT_NE(world.find("End"), nullptr);
    EXPECT_EQ(world.find("Title"), nullptr);
    EXPECT_EQ(Stats::gameOverCalls, 1);
    EXPECT_EQ(world.store().getInt(keys::gamesfinished), 1);
    EXPECT_EQ(world.store().getInt(keys::timesplayed), 1);
    EXPECT_EQ(world.store().getInt(keys::gamesStarted), 1);
    EXPECT_EQ(world.store().getString(keys::menuPanel), "Title");  // the next visit opens on the title
}

TEST_F(RunLoop, TwoRunsFoldIntoTheLifetimeStatistics) {
    dieWithScore(startRun(), 10);
    dieWithScore(startRun(), 15);
    Store& s = world.store();
    EXPECT_EQ(s.getInt(keys::gamesStarted), 2);
    EXPECT_EQ(s.getInt(keys::gamesfinished), 2);
    EXPECT_EQ(s.getInt(keys::timesplayed), 2);
    EXPECT_EQ(s.getInt(keys::totalscores), 25);
    EXPECT_EQ(s.getInt(keys::averagescore), 12);
    EXPECT_EQ(s.getInt(keys::highscore), 15);
    EXPECT_EQ(s.getInt(keys::prevscore), 15);
    EXPECT_EQ(Stats::gameOverCalls, 2);
    EXPECT_FLOAT_EQ(ShipMovement::inputScaling, 2.0f);  // the second run steers as the first
}
