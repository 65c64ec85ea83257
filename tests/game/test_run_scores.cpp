// The score a run ends on is the score the record keeps. Whole seeded runs, played by the
// simulator's bot from a fresh record the way `vorsilt sim` plays them; nothing may pay
// into the score after the game over wrote it (a Void Rush or its expiry still running at
// death once did). scripts/check-run-scores does the same over many more seeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/sim_driver.h"
#include "run/stats.h"
#include "run/tags.h"
#include "run/time_manager.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Ending {
    int score = 0;           // what the run ended on
    int prevscore = -1;      // what the record keeps
    int highscore = -1;
    bool diedInRush = false;  // a rush or its expiry was in force at death
    bool over = false;
};

Ending playFromFreshRecord(uint64_t seed) {
    testsupport::SimWorld sim(seed);
    Ending e;
    if (!sim.ready()) return e;
    World& world = sim.world;
    auto& driver = sim.driver;
    sim.useBot();
    sim.openRunScene();
    driver->beginRun(world, 0);
    bool wasLost = false;
    for (int i = 0; i < 60 * 900 && !driver->runOver(world); ++i) {
        world.frame(kFrame);
        if (LossConditions::hasLost && !wasLost)
            e.diedInRush = TimeManager::holds(TimeManager::Ask::Rush) || TimeManager::holds(TimeManager::Ask::RushExpiry);
        wasLost = wasLost || LossConditions::hasLost;
    }
    e.over = driver->runOver(world);
    e.score = Stats::score;
    e.prevscore = world.store().getInt(keys::prevscore, -1);
    e.highscore = world.store().getInt(keys::highscore, -1);
    return e;
}

}  // namespace

TEST(RunScores, TheScoreARunEndsOnIsTheScoreTheRecordKeeps) {
    // Short runs, most of them ending while a rush or its expiry runs.
    int diedInRush = 0;
    for (uint64_t seed : {3, 5, 9, 24, 68}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Ending e = playFromFreshRecord(seed);
        ASSERT_TRUE(e.over) << "the run never reached the end panel";
        EXPECT_EQ(e.prevscore, e.score);
        EXPECT_EQ(e.highscore, e.score);
        diedInRush += e.diedInRush;
    }
    EXPECT_GT(diedInRush, 0) << "none of these runs died inside a rush any more: pick seeds that do";
}

