/*
 * Builds worlds on the shipped content, with a plain scene or with a simulator driver. A SimWorld
 * is used in order: check ready(), install a frame callback with useBot(), open the run scene,
 * then playUntilOver(). The callback and the end test both go through driver, so it must not be
 * null.
 */
#include "support/shipped_game.h"

#include <vector>

namespace testsupport {

using namespace engine;

::testing::AssertionResult loadShippedGame(World& world, Content& content) {
    std::vector<std::string> errors;
    if (vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (errors.empty() ? "the shipped content did not load, and no error said why"
                                                            : errors.front());
}

void openBareSceneWithContent(World& world, Content& content) {
    // ASSERT_TRUE leaves only this function; the caller goes on unless it checks for a fatal
    // failure itself.
    ASSERT_TRUE(loadShippedGame(world, content));
    world.registerScene("bare", [](World&) {});
    world.loadScene("bare");
    world.frame(1.0 / 60);
}

namespace {
WorldConfig seeded(uint64_t seed, std::unique_ptr<Store> store) {
    WorldConfig cfg;
    cfg.seed = seed;
    cfg.store = std::move(store);
    return cfg;
}
}  // namespace

SimWorld::SimWorld(uint64_t seed, const std::string& bot, std::unique_ptr<Store> store)
    : world(seeded(seed, std::move(store))) {
    // ASSERT cannot be used in a constructor, so the failure is noted and loaded carries the
    // result to ready().
    const ::testing::AssertionResult load = loadShippedGame(world, content);
    EXPECT_TRUE(load);
    loaded = static_cast<bool>(load);
    driver = vorsilt::makeSimDriver(bot);
    EXPECT_NE(driver, nullptr) << "no simulated player '" << bot << "'";
}

void SimWorld::useBot() {
    runner.setFrameCallback([this](World& w, long long) {
        quiet.clear();
        driver->beforeFrame(w);
    });
}

long long SimWorld::playUntilOver(long long frames, double dt) {
    return runner.runUntil([this] { return driver->runOver(world); }, frames, dt);
}

void SimWorld::openRunScene() {
    world.loadScene("sc_Game");
    world.frame(1.0 / 60);
}

}  // namespace testsupport
