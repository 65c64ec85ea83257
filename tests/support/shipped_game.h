#pragma once
// Worlds with the shipped game loaded: the one way the tests load content/ (so a loader
// failure reads the same everywhere), a bare scene to run widgets in, and a world set up
// the way `vorsilt sim` sets one up, one of the simulator's players at its finger.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game.h"
#include "platform/content.h"
#include "platform/headless/runner.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "run/sim_driver.h"
#include "platform/shared_state.h"

namespace testsupport {

// Loads content/ into `world`; on failure the loader's first message (or that it gave none).
::testing::AssertionResult loadShippedGame(engine::World& world, engine::Content& content);

// The shipped content loaded and an empty scene running.
void openBareSceneWithContent(engine::World& world, engine::Content& content);

// Puts the class-level state back before anything else in a fixture is made.
struct FreshSharedState {
    FreshSharedState() { engine::resetSharedState(); }
};

// A fresh world of `seed` on the shipped game, with the simulator's player `bot` made
// (not yet at the finger: useBot() puts it there, or a test's own frame callback on
// `runner` calls it). The log is captured (useBot clears it every frame, to keep it small).
// A loading failure or an unknown player fails the test and leaves ready() false.
struct SimWorld : private FreshSharedState {
    explicit SimWorld(uint64_t seed, const std::string& bot = "default", std::unique_ptr<engine::Store> store = {});
    bool ready() const { return loaded && driver; }
    void useBot();
    // Into the run scene, as the simulator starts its first run (beginRun follows).
    void openRunScene();
    // Frames of `dt` until the player's run is over, at most `frames`; how many ran.
    long long playUntilOver(long long frames, double dt = 1.0 / 60);

    engine::LogCapture quiet;
    engine::World world;
    engine::Content content;
    bool loaded = false;
    std::unique_ptr<vorsilt::SimDriver> driver;
    engine::HeadlessRunner runner{world};  // feeds the world its input, as the simulator's does
};

}  // namespace testsupport

using testsupport::loadShippedGame;
using testsupport::openBareSceneWithContent;
