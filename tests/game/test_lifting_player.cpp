// The simulator's `lifts` player plays as a phone player does: every few seconds the finger
// lifts, the run pauses, and a drag resumes it. The cross-build check (tests/cross_build/run)
// relies on it for runs with pauses, so it must really pause, really resume, and its runs
// must replay.
#include <gtest/gtest.h>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "replay_check.h"
#include "run/sim_driver.h"
#include "run/time_manager.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

TEST(LiftingPlayer, PausesAndResumesAndItsRunsReplay) {
    testsupport::SimWorld sim(5, "lifts");
    ASSERT_TRUE(sim.ready());
    World& world = sim.world;
    auto& driver = sim.driver;
    auto* recorder = world.system<ReplayRecorder>();
    sim.useBot();
    sim.openRunScene();
    std::vector<Replay> made;
    for (int run = 0; run < 2; ++run) {
        driver->beginRun(world, run);
        int pauses = 0, resumes = 0;
        bool paused = false;
        long long n = 0;
        for (; n < 60 * 60 * 10 && !driver->runOver(world); ++n) {
            world.frame(1.0 / 60);
            const bool now = TimeManager::holds(TimeManager::Ask::TouchPause);
            pauses += now && !paused;
            resumes += paused && !now;
            paused = now;
        }
        ASSERT_LT(n, 60 * 60 * 10) << "run " << run << " never ended (a pause that never resumed?)";
        EXPECT_GE(pauses, 3) << "run " << run;
        EXPECT_GE(resumes, pauses - 1) << "run " << run << ": every pause but one cut short by death resumes";
        recorder->endRun();
        made.push_back(recorder->replay());
    }
    // Checked once the session is over: a check resets the class-level state a run uses.
    for (size_t i = 0; i < made.size(); ++i) {
        const replays::Verdict v = replays::verify(made[i], defaultContentDir());
        EXPECT_TRUE(v.reproduced()) << "run " << i << ": " << v.message;
    }
}
