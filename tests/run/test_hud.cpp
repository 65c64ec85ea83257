// The run HUD: the rolling score and clock counters, the menu's last score, the delayed reveal.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/display_score.h"
#include "run/display_score_component.h"
#include "run/display_score_menu.h"
#include "run/display_time.h"
#include "run/stats.h"
#include "run/wait_and_enable.h"

using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

class HudTest : public ::testing::Test {
protected:
    void SetUp() override { engine::resetSharedState(); }

    // A display on an object that carries its text, run through its start.
    template <class D>
    D& display(bool withText = true) {
        engine::Object& o = world.createObject("Display");
        if (withText) o.addComponent<engine::Text>();
        D& d = o.addComponent<D>();
        world.frame(kFrame);
        return d;
    }
    struct Case {
        int from, to;
        std::vector<int> frames;  // shown after each frame
    };
    // Runs each case on a fresh display of type D that counts toward `target`.
    template <class D>
    void expectCounts(int& target, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            engine::resetSharedState();
            D& d = display<D>();
            d.display = c.from;
            target = c.to;
            std::vector<int> shown;
            for (size_t i = 0; i < c.frames.size(); ++i) {
                world.frame(kFrame);
                shown.push_back(d.display);
            }
            EXPECT_EQ(shown, c.frames) << c.from << " -> " << c.to;
            EXPECT_EQ(d.template getComponent<engine::Text>()->text, std::to_string(c.frames.back()));
        }
    }
    engine::World world;
};

TEST_F(HudTest, ScoreCounterClimbsOneAFrameAndTakesBigStepsWhenFarBehind) {
    expectCounts<DisplayScore>(Stats::score, {
        {0, 5, {1, 2, 3, 4, 5, 5}},      // a kill worth 5
        {0, 100, {24, 48, 72, 73, 74}},  // +24 while 42 or more behind, then +1
        {0, 42, {24, 25}},               // exactly 42 behind: one big step
        {0, 41, {1, 2}},                 // 41 behind: plain steps
        {300, 250, {300, 300}},          // never counts down
    });
}

TEST_F(HudTest, ScoreCounterLandsExactlyOnTheScore) {
    auto& d = display<DisplayScore>();
    Stats::score = 1234;
    world.frames(200, kFrame);
    EXPECT_EQ(d.display, 1234);
}

TEST_F(HudTest, ClockCounterGainsFourAFrameWhileTwelveOrMoreBehind) {
    expectCounts<DisplayTime>(Stats::timeLived, {
        {0, 20, {4, 8, 12, 13, 14}},
        {0, 12, {4, 5}},
        {0, 11, {1, 2}},
        {30, 10, {30, 30}},
    });
}

TEST_F(HudTest, MenuShowsTheLastScoreAtOnce) {
    Stats::score = 987;
    Stats::recorded = true;
    auto& d = display<DisplayScoreMenu>();
    EXPECT_EQ(d.getComponent<engine::Text>()->text, "987");
}

TEST_F(HudTest, ScoreComponentTakesItsText) {
    auto& d = display<DisplayScoreComponent>();
    EXPECT_EQ(d.text.get(), d.getComponent<engine::Text>());
}

TEST_F(HudTest, ADisplayWithoutATextKeepsCountingAndLogsOnce) {
    engine::LogCapture log;
    auto& d = display<DisplayScore>(false);
    Stats::score = 3;
    world.frames(5, kFrame);
    EXPECT_EQ(d.display, 3);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(HudTest, DelayedRevealRestoresTimeAndWaitsOnRealTime) {
    engine::Object& button = world.createObject("Button");
    button.setActive(false);
    world.setTimeScale(0);  // the run just ended
    auto& reveal = world.createObject("Panel").addComponent<WaitAndEnable>();
    reveal.timeBeforeEnable = 0.5f;
    reveal.waitAndEnable = &button;

    world.frame(kFrame);
    EXPECT_EQ(world.timeScale(), 1.0f);
    world.setTimeScale(0);  // frozen again: the reveal must not care
    world.frames(25, kFrame);
    EXPECT_FALSE(button.activeSelf());
    world.frames(6, kFrame);
    EXPECT_TRUE(button.activeSelf());
}

TEST_F(HudTest, DelayedRevealOfAMissingObjectOnlyLogs) {
    engine::LogCapture log;
    auto& reveal = world.createObject("Panel").addComponent<WaitAndEnable>();
    reveal.timeBeforeEnable = 0.1f;
    world.frames(20, kFrame);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
