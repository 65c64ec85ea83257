// The run's bookkeeper: run start, the run clock, milestone texts and game-over recording.
#include "run/stats.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "run/combo_manager.h"
#include "run/keys.h"
#include "run/tags.h"
#include "run/time_manager.h"

using namespace vorsilt;

namespace {

// Sixty frames make one second, so frames(120, kFrame) below stands for two seconds of real time.
constexpr double kFrame = 1.0 / 60;

// A run scene cut down to what the bookkeeper touches: the main camera, the milestone
// text template and the Stats object.
struct RunScene {
    // Owns every object and component the tests look at. The raw pointers below only borrow from
    // it, and stats is stale after its object is destroyed until start() sets it again.
    std::unique_ptr<engine::World> world;
    engine::Object* textTemplate = nullptr;
    Stats* stats = nullptr;

    // A null store leaves the world to supply its own, which is what the tests get when they only
    // need to read values back. Tests that watch commits pass a store built on a FlakyBackend.
    explicit RunScene(std::unique_ptr<engine::Store> store = nullptr) {
        engine::WorldConfig config;
        config.store = std::move(store);
        world = std::make_unique<engine::World>(std::move(config));
        engine::Object& camera = world->createObject("Main Camera");
        camera.setTag(tags::MainCamera);
        // Half the height of the view in world units. The spawn height of 9 expected for the
        // milestone texts follows from this 8.
        camera.addComponent<engine::Camera>().orthographicSize = 8;
        textTemplate = &world->createTemplate("MilestoneText");
        textTemplate->addComponent<engine::Text>();
    }
    engine::Store& store() { return world->store(); }
    // Creates the Stats object and lets it run its start.
    Stats& start() {
        // The component's start runs inside the frame call below, not here. That leaves room to
        // hand it the text template first, and it means anything a test wants loaded must be in
        // the store before start() is called. Shared counters are the other way round: the start
        // zeroes them, so tests set them afterwards.
        stats = &world->createObject("Stats").addComponent<Stats>();
        stats->acheivementText = textTemplate;
        world->frame(kFrame);
        return *stats;
    }
    // Milestone texts spawned so far, oldest first.
    std::vector<engine::Text*> shownTexts() const {
        std::vector<engine::Text*> out;
        // A spawned text is recognised by the name a copy of the template carries, so renaming the
        // template in the constructor would make this list come back empty. The order is the
        // scene's own object order.
        for (const auto& o : world->scene().objects())
            if (o->name == "MilestoneText(Clone)") out.push_back(o->getComponent<engine::Text>());
        return out;
    }
    std::vector<std::string> shownStrings() const {
        std::vector<std::string> out;
        for (engine::Text* t : shownTexts()) out.push_back(t->text);
        return out;
    }
};

class StatsTest : public ::testing::Test {
protected:
    // The counters, the text queue and the shared time scale are static and would otherwise carry
    // over from one test to the next. Tests that build several runs in a loop repeat this call for
    // each case.
    void SetUp() override { engine::resetSharedState(); }
};

// ---------------------------------------------------------------- run start

TEST_F(StatsTest, RunStartZeroesTheCountersAndLoadsTheStoredBests) {
    RunScene run;
    // Started and finished differ by one, so a mix-up of the two keys would show. The start raises
    // only the first, from 6 to 7, and loads the 5 as it stands.
    run.store().setInt(keys::gamesStarted, 6);
    run.store().setInt(keys::gamesfinished, 5);
    run.store().setInt(keys::highscore, 900);
    run.store().setInt(keys::hightime, 70);
    run.store().setInt(keys::averagescore, 300);
    run.store().setInt(keys::prevscore, 250);
    // Left over from the last run (the end screens show them until now).
    Stats::score = 77;
    Stats::enemiesDestroyed = Stats::bulletsFired = Stats::powerUpsCollected = 5;
    Stats::diamondsCollected = Stats::voidRushesComplete = Stats::timeLived = 5;
    // This counter lives in ComboManager, yet the start of Stats is what clears it for the new
    // run.
    ComboManager::rushesEnabledGame = 3;

    Stats& stats = run.start();
    EXPECT_EQ(run.store().getInt(keys::gamesStarted), 7);
    for (int v : {Stats::score, Stats::enemiesDestroyed, Stats::bulletsFired, Stats::powerUpsCollected,
                  Stats::diamondsCollected, Stats::voidRushesComplete, Stats::timeLived, ComboManager::rushesEnabledGame})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(Stats::gamesFinished, 5);
    EXPECT_EQ(Stats::highScore, 900);
    EXPECT_EQ(Stats::highTime, 70);
    EXPECT_EQ(stats.avgScore, 300);
    EXPECT_EQ(Stats::prevScore, 250);
    EXPECT_EQ(stats.cam.get(), engine::Camera::main(*run.world));
}

// ---------------------------------------------------------------- the run clock

TEST_F(StatsTest, ClockRunsOnTheSquareOfTheSharedScaleOnTopOfTheSteps) {
    // The expected value is two seconds times the engine scale times the square of the shared
    // scale. The engine scale decides how many fixed steps run, and each step adds 0.02 times the
    // shared scale squared. For 1.2 and 1.2 that is 2 * 1.2 * 1.44 = 3.456; for 0.5 and 0.5 it is
    // 2 * 0.5 * 0.25 = 0.25.
    struct Case {
        float engineScale, sharedScale;
        float expected;  // run clock after two seconds of real time
    };
    for (Case c : {Case{1, 1, 2.0f}, Case{1, 0.5f, 0.5f}, Case{0.5f, 0.5f, 0.25f}, Case{1.2f, 1.2f, 3.456f},
                   Case{1, 0, 0}, Case{0, 0, 0}}) {
        engine::resetSharedState();
        RunScene run;
        Stats& stats = run.start();
        // The frame inside start() may already have moved the clock, so only the difference from
        // here on is measured.
        const float before = stats.timer;
        run.world->setTimeScale(c.engineScale);
        TimeManager::timeScale = c.sharedScale;
        run.world->frames(120, kFrame);
        // A step of 0.02 either way is the accumulator's rounding, not the rule.
        const float step = 0.02f * c.sharedScale * c.sharedScale;
        EXPECT_NEAR(stats.timer - before, c.expected, step + 1e-4f)
            << "engine " << c.engineScale << ", shared " << c.sharedScale;
        EXPECT_EQ(Stats::timeLived, static_cast<int>(stats.timer));
    }
}

TEST_F(StatsTest, ClockCountsWholeSecondsTruncated) {
    RunScene run;
    Stats& stats = run.start();
    // No frame runs in between, so each Clock() call is the only thing that moves the timer. It
    // adds one step of 0.02 at normal scale and returns the whole seconds.
    stats.timer = 2.99f;
    EXPECT_EQ(stats.Clock(), 3);  // 2.99 + 0.02
    // 2.5 becomes 2.52 and must give 2, where rounding to the nearest second would give 3.
    stats.timer = 2.5f;
    EXPECT_EQ(stats.Clock(), 2);
    EXPECT_EQ(Stats::timeLived, 2);
}

// ---------------------------------------------------------------- milestones

TEST_F(StatsTest, MilestonesAreGatedByFinishedRunsAndQueuedInOrder) {
    // The number of finished runs opens the milestones one by one: the best from two, the previous
    // score from three and the average from four. An opened milestone shows only if the score is
    // strictly above it, and a previous score of 0, or one equal to the best, is left out, as is
    // an average equal to the previous score.
    struct Case {
        const char* name;
        int finished, high, prev, avg, score;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"first ever run", 0, 0, 0, 0, 500, {}},
        {"one finished run", 1, 10, 5, 7, 500, {}},
        {"two finished: the best only", 2, 10, 5, 7, 500, {"High Score\n10"}},
        {"three finished: best then previous", 3, 10, 5, 7, 500, {"High Score\n10", "Previous Score\n5"}},
        {"previous equal to the best", 3, 10, 10, 7, 500, {"High Score\n10"}},
        {"no previous score", 3, 10, 0, 7, 500, {"High Score\n10"}},
        {"all three", 4, 30, 20, 15, 40, {"High Score\n30", "Previous Score\n20", "Average Score\n15"}},
        {"average equal to previous", 4, 30, 20, 20, 40, {"High Score\n30", "Previous Score\n20"}},
        {"below the best", 4, 100, 20, 15, 25, {"Previous Score\n20", "Average Score\n15"}},
        {"equal is not beaten", 4, 25, 25, 25, 25, {}},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        RunScene run;
        run.store().setInt(keys::gamesfinished, c.finished);
        // The stored values have to be in place before start(), which is when the bookkeeper loads
        // them.
        run.store().setInt(keys::highscore, c.high);
        run.store().setInt(keys::prevscore, c.prev);
        run.store().setInt(keys::averagescore, c.avg);
        run.start();
        // Set after the start, which would have reset it to 0. The score jumps past several marks
        // at once, so the order of the texts comes from the queue and not from the order in which
        // the marks were passed.
        Stats::score = c.score;
        // Five seconds, enough for three texts one second apart and for an unwanted fourth to
        // appear.
        run.world->frames(300, kFrame);
        EXPECT_EQ(run.shownStrings(), c.shown) << c.name;
        // An empty queue shows that the list above is complete and that no text is still waiting
        // its turn.
        EXPECT_TRUE(Stats::textQueue.empty()) << c.name;
    }
}

TEST_F(StatsTest, MilestoneTextsSpawnAboveTheViewOneSecondApartWithTheirOutline) {
    RunScene run;
    // Four finished runs open all three milestones, and the score of 40 set below beats 30, 20 and
    // 15 together, so three texts are queued at once and only the spacing keeps them apart.
    run.store().setInt(keys::gamesfinished, 4);
    run.store().setInt(keys::highscore, 30);
    run.store().setInt(keys::prevscore, 20);
    run.store().setInt(keys::averagescore, 15);
    run.start();
    Stats::score = 40;

    std::vector<double> spawnedAt;
    // 0.03 s frames, so no deadline falls exactly on a frame.
    for (int i = 0; i < 200; ++i) {
        run.world->frame(0.03);
        while (spawnedAt.size() < run.shownTexts().size()) spawnedAt.push_back(run.world->time().time);
    }
    ASSERT_EQ(spawnedAt.size(), 3u);
    // A text can only appear on a frame, so the gap may exceed one second by up to a frame of
    // 0.03; the last thousandth is for rounding.
    EXPECT_NEAR(spawnedAt[1] - spawnedAt[0], 1.0, 0.031);
    EXPECT_NEAR(spawnedAt[2] - spawnedAt[1], 1.0, 0.031);

    const auto texts = run.shownTexts();
    // The outline fades with the rank of the milestone: best, previous, average. Half of 255 is
    // 127.5, stored as 128, and a quarter is 63.75, stored as 64, so the values read back are not
    // exactly 0.5 and 0.25.
    const float alphas[] = {1.0f, 128 / 255.0f, 64 / 255.0f};  // 1, 0.5, 0.25 in 8-bit steps
    for (size_t i = 0; i < texts.size(); ++i) {
        const engine::Color o = texts[i]->outlineColor;
        EXPECT_EQ(o.r, 1.0f);
        EXPECT_EQ(o.g, 0.0f);
        EXPECT_EQ(o.b, 1.0f);
        EXPECT_FLOAT_EQ(o.a, alphas[i]);
        const engine::Vec3 p = texts[i]->object().position();
        EXPECT_EQ(p, (engine::Vec3{0.5f, 9.0f, 0}));  // one unit above a view of half-height 8
    }
}

TEST_F(StatsTest, TheBestIsAnnouncedOnceWithTheOldValueWhileTheScoreKeepsRising) {
    RunScene run;
    run.store().setInt(keys::gamesfinished, 2);
    run.store().setInt(keys::highscore, 50);
    run.start();
    // Each score is held for 90 frames, or 1.5 seconds. That is longer than the spacing between
    // texts, so a second announcement would have time to show. The text keeps the 50 loaded at the
    // start, not the score that is still rising.
    for (int s : {51, 80, 200, 5000}) {
        Stats::score = s;
        run.world->frames(90, kFrame);
    }
    EXPECT_EQ(run.shownStrings(), (std::vector<std::string>{"High Score\n50"}));
}

TEST_F(StatsTest, QueuedTextsOutliveTheRunAndShowInTheNext) {
    // Queued from elsewhere (a rush) while no run is showing texts.
    Stats::queueTextExternal("Void Rush", engine::Color::white());
    RunScene run;
    // The world runs for half a second without a Stats object. Nothing takes texts off the queue
    // in that time, so the entry is still there when the run starts.
    run.world->frames(30, kFrame);
    EXPECT_EQ(Stats::textQueue.size(), 1u);
    run.start();
    run.world->frames(2, kFrame);
    // Asserted rather than expected, because the next line indexes the first text and must not run
    // on an empty list.
    ASSERT_EQ(run.shownStrings(), (std::vector<std::string>{"Void Rush"}));
    EXPECT_EQ(run.shownTexts()[0]->outlineColor, engine::Color::white());
}

TEST_F(StatsTest, TextsWaitWhileTimeIsFrozen) {
    RunScene run;
    run.start();
    // With the engine scale at 0, frames still run but scaled time stands still. The 120 frames
    // below would be time enough for both texts if the spacing were counted in real time.
    run.world->setTimeScale(0);
    Stats::queueTextExternal("a", engine::Color::white());
    Stats::queueTextExternal("b", engine::Color::white());
    run.world->frames(120, kFrame);
    // The first goes out at once; the spacing only runs down in scaled time.
    EXPECT_EQ(run.shownStrings(), (std::vector<std::string>{"a"}));
    run.world->setTimeScale(1);
    // Seventy frames are about 1.17 seconds of scaled time, just over the one second the second
    // text has to wait.
    run.world->frames(70, kFrame);
    EXPECT_EQ(run.shownStrings(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StatsTest, AMissingTextTemplateLogsAndKeepsTheText) {
    RunScene run;
    run.start();
    // Taken away only after the start, so what is tested is the moment of showing a text. The log
    // capture also begins after the start and counts only what these ten frames report: one line
    // in all, not one a frame.
    run.stats->acheivementText = nullptr;
    Stats::queueTextExternal("Void Rush", engine::Color::white());
    engine::LogCapture log;
    run.world->frames(10, kFrame);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(Stats::textQueue.size(), 1u);
}

// ---------------------------------------------------------------- game over

TEST_F(StatsTest, GameOverFoldsEachRunIntoTheLifetimeRecord) {
    // One finished run and the stored record expected after it. In the second run the totals add
    // up, 10 + 15 = 25 points and 30 + 21 = 51 seconds, and the averages are cut to whole numbers:
    // 25 / 2 gives 12 and 51 / 2 gives 25. The best time stays at 30 because 21 does not beat it,
    // while the previous score and time are simply replaced.
    struct RunCase {
        int score, time, enemies, powerUps, diamonds, bullets;
        std::map<std::string, int> record;  // after this run's game over
    };
    const RunCase runs[] = {
        {10, 30, 4, 2, 3, 100,
         {{keys::highscore, 10}, {keys::hightime, 30}, {keys::enemiesdestroyed, 4}, {keys::powerupscollected, 2},
          {keys::timetraveled, 30}, {keys::diamondscollected, 3}, {keys::timesplayed, 1}, {keys::prevscore, 10},
          {keys::prevtime, 30}, {keys::totalscores, 10}, {keys::averagescore, 10}, {keys::averagetimetraveled, 30},
          {keys::bulletsfired, 100}, {keys::gamesfinished, 1}, {keys::gamesStarted, 1}}},
        {15, 21, 6, 1, 0, 50,
         {{keys::highscore, 15}, {keys::hightime, 30}, {keys::enemiesdestroyed, 10}, {keys::powerupscollected, 3},
          {keys::timetraveled, 51}, {keys::diamondscollected, 3}, {keys::timesplayed, 2}, {keys::prevscore, 15},
          {keys::prevtime, 21}, {keys::totalscores, 25}, {keys::averagescore, 12}, {keys::averagetimetraveled, 25},
          {keys::bulletsfired, 150}, {keys::gamesfinished, 2}, {keys::gamesStarted, 2}}},
    };
    RunScene run;
    int index = 0;
    for (const RunCase& r : runs) {
        // The old bookkeeper goes before the next one is created, so two never share the static
        // counters. On the first pass there is none yet. The world and its store stay the same,
        // which is how the first run's record reaches the second.
        if (run.stats) run.world->destroy(run.stats->object());
        run.start();
        // The counters are filled in after start(), which zeroes them. Nothing runs between here
        // and GameOver(), so the clock cannot overwrite the time set by hand.
        Stats::score = r.score;
        Stats::timeLived = r.time;
        Stats::enemiesDestroyed = r.enemies;
        Stats::powerUpsCollected = r.powerUps;
        Stats::diamondsCollected = r.diamonds;
        Stats::bulletsFired = r.bullets;
        Stats::GameOver();
        for (const auto& [key, value] : r.record) EXPECT_EQ(run.store().getInt(key), value) << "run " << index << ", " << key;
        // GameOver() leaves the mark that stood before this run in the static field: 0 after the
        // first run, 10 after the second, although the store then holds 15.
        EXPECT_EQ(Stats::highScore, index == 0 ? 0 : 10) << "the stored best, read again before comparing";
        ++index;
    }
}

TEST_F(StatsTest, GameOverReportsToTheGameServiceOnlyWhenItIsSignedIn) {
    using Score = engine::FakeGameService::Score;
    // Signed out, even 5000 points report nothing. Signed in, the score is submitted each time,
    // and the achievement needs strictly more than 1000: 1000 does not unlock it, 1001 does.
    struct Case {
        bool signedIn;
        int score;
        std::vector<Score> submitted;
        std::vector<std::string> unlocked;
    };
    const Case cases[] = {
        {false, 5000, {}, {}},
        {true, 1000, {{"High Scores", 1000}}, {}},
        {true, 1001, {{"High Scores", 1001}}, {"Score over 1000 Points"}},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        RunScene run;
        auto& service = engine::FakeServices::of(run.world->services()).gameService;
        if (c.signedIn) {
            // Both calls are needed before the run ends: the sign-in is started here and takes
            // effect when the services are pumped.
            service.initialize();
            run.world->services().pump();
        }
        run.start();
        Stats::score = c.score;
        Stats::GameOver();
        // The lists are read a few frames later, so a report that is handed over late, or sent
        // twice, is counted too.
        run.world->frames(3, kFrame);
        EXPECT_EQ(service.scoresSubmitted, c.submitted) << c.score;
        EXPECT_EQ(service.achievementsUnlocked, c.unlocked) << c.score;
    }
}

TEST_F(StatsTest, RecordStatsIsGameOverForContent) {
    RunScene run;
    Stats& stats = run.start();
    Stats::score = 42;
    // The method on the object must have the same effect as the static GameOver(): the score
    // becomes the previous score and the finished count goes from 0 to 1.
    stats.RecordStats();
    EXPECT_EQ(run.store().getInt(keys::prevscore), 42);
    EXPECT_EQ(run.store().getInt(keys::gamesfinished), 1);
}

// A medium whose first `failures` commits fail.
class FlakyBackend : public engine::StoreBackend {
public:
    explicit FlakyBackend(int failures) : failures_(failures) {}
    // An empty medium, so each store built on it begins without any keys.
    std::vector<engine::StoreEntry> load() override { return {}; }
    // Counts every attempt and notes whether it was asked to be durable, before deciding if it
    // fails. A failed attempt leaves rows untouched, so rows shows only what really arrived.
    bool commit(const engine::StoreChanges& changes, bool durable, std::string& error) override {
        ++attempts;
        durables.push_back(durable);
        if (failures_ != 0) {
            // A positive count runs down to 0, after which commits succeed. A negative one is
            // never changed and so fails every time.
            if (failures_ > 0) --failures_;
            error = "disk full";
            return false;
        }
        // Keeps the integer member of each value, which suits the keys checked in these tests.
        for (const auto& u : changes.upserts) rows[std::string(u.key)] = u.value->i;
        return true;
    }
    int attempts = 0;
    std::vector<bool> durables;  // each attempt's request
    std::map<std::string, int> rows;

private:
    int failures_;  // -1: always
};

// Game over commits nothing itself: the new marks land with the rest of the run in the
// frame's one durable commit, and a medium that fails keeps them pending for the next.
TEST_F(StatsTest, TheHighMarksLandInTheFramesOwnCommit) {
    // With no failure the marks arrive in the first frame. With one failure the first frame's
    // commit is refused and the second frame's brings them, so the number of attempts equals the
    // number of frames in both cases.
    struct Case {
        int failures;
        int frames;   // frames until they reach the medium
    };
    for (Case c : {Case{0, 1}, Case{1, 2}}) {
        engine::resetSharedState();
        auto backend = std::make_unique<FlakyBackend>(c.failures);
        // Taken before the backend is moved into the store. The object itself stays where it is,
        // owned through the store by the world, so the reference holds as long as run does.
        FlakyBackend& medium = *backend;
        engine::LogCapture log;
        RunScene run(std::make_unique<engine::Store>(std::move(backend)));
        // No Stats object is created here: the fields and GameOver() are static, and without a
        // start nothing zeroes these values again.
        Stats::score = 300;
        Stats::timeLived = 45;
        Stats::GameOver();
        EXPECT_EQ(medium.attempts, 0) << c.failures;
        for (int f = 0; f < c.frames; ++f) {
            // Checked before each frame, so in the failing case it also shows that the refused
            // commit left nothing behind.
            EXPECT_EQ(medium.rows.count(keys::highscore), 0u) << c.failures;
            run.world->frame(kFrame);
        }
        EXPECT_EQ(medium.attempts, c.frames) << c.failures;
        EXPECT_EQ(medium.rows[keys::highscore], 300) << c.failures;
        EXPECT_EQ(medium.rows[keys::hightime], 45) << c.failures;
        EXPECT_EQ(medium.rows[keys::gamesfinished], 1) << c.failures;
        // The last attempt is the one that succeeded. In the failing case it is the retry, which
        // must still ask for durability.
        EXPECT_TRUE(medium.durables.back()) << c.failures;
    }
}

// A finished run must survive a power cut: the frame it ends in commits durably, and
// the frames of play before it do not pay for that.
TEST_F(StatsTest, TheFrameARunEndsInCommitsDurably) {
    auto backend = std::make_unique<FlakyBackend>(0);
    FlakyBackend& medium = *backend;
    RunScene run(std::make_unique<engine::Store>(std::move(backend)));
    run.start();
    ASSERT_FALSE(medium.durables.empty());
    EXPECT_FALSE(medium.durables.back()) << "the run's start is an ordinary commit";
    Stats::score = 10;  // below any high mark: the run's end is the only commit
    // Marks of 500 keep this run from setting a new best. They are written out by the frame below,
    // so they are no longer pending when the run ends.
    run.store().setInt(keys::highscore, 500);
    run.store().setInt(keys::hightime, 500);
    run.world->frame(kFrame);
    // Forgets the commits made so far. What the list holds afterwards belongs to the ending frame
    // alone: exactly one commit, and a durable one.
    medium.durables.clear();
    Stats::GameOver();
    run.world->frame(kFrame);
    EXPECT_EQ(medium.durables, std::vector<bool>{true});
    EXPECT_EQ(medium.rows[keys::gamesfinished], 1);
}

TEST_F(StatsTest, NoHighMarkWriteWhenTheRunDidNotBeatThem) {
    auto backend = std::make_unique<FlakyBackend>(0);
    FlakyBackend& medium = *backend;
    RunScene run(std::make_unique<engine::Store>(std::move(backend)));
    // Both marks are met exactly and not beaten. The score mark is in the store, while the time
    // mark exists only in the static field, so the absence of its key at the end proves that an
    // equal time writes nothing.
    run.store().setInt(keys::highscore, 500);
    Stats::highTime = 60;
    Stats::score = 500;
    Stats::timeLived = 60;
    Stats::GameOver();
    // No frame has run since GameOver(), so the medium has not been asked for anything yet.
    EXPECT_EQ(medium.attempts, 0);
    EXPECT_EQ(run.store().getInt(keys::highscore), 500);
    EXPECT_FALSE(run.store().hasKey(keys::hightime));
}

// A record that has reached the 32-bit limit stays there: counters never wrap negative.
TEST_F(StatsTest, CountersAtThe32BitLimitStopThere) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    RunScene run;
    // Every one of these counters is already full, so adding even 1 would overflow a plain int.
    for (const char* key : {keys::gamesStarted, keys::enemiesdestroyed, keys::timetraveled, keys::totalscores,
                            keys::bulletsfired, keys::gamesfinished, keys::timesplayed})
        run.store().setInt(key, kMax);
    run.start();
    EXPECT_EQ(run.store().getInt(keys::gamesStarted), kMax);

    // The sum stops at whichever limit it would pass: kMax - 1 plus 5 gives kMax, and kMin + 1
    // minus 5 gives kMin. The points are 64 bits wide, and the last case shows that an ordinary
    // negative amount still subtracts, 10 - 3 = 7.
    struct Case {
        int score;
        int64_t points;
        int after;
    } cases[] = {{kMax - 1, 5, kMax}, {kMax, kMax, kMax}, {kMin + 1, -5, kMin}, {10, -3, 7}};
    for (const Case& c : cases) {
        Stats::score = c.score;
        Stats::addScore(c.points);
        EXPECT_EQ(Stats::score, c.after) << c.score << " + " << c.points;
    }

    // Positive amounts for the totals checked below, so each of them tries to go past the limit.
    Stats::score = 100;
    Stats::timeLived = Stats::enemiesDestroyed = Stats::bulletsFired = 5;
    Stats::GameOver();
    for (const char* key : {keys::enemiesdestroyed, keys::timetraveled, keys::totalscores, keys::bulletsfired,
                            keys::gamesfinished, keys::timesplayed})
        EXPECT_EQ(run.store().getInt(key), kMax) << key;
    EXPECT_EQ(run.store().getInt(keys::averagescore), 1) << "the sum over the count, both at the limit";
    // The run is recorded: its score is final.
    Stats::addScore(50);
    EXPECT_EQ(Stats::score, 100);
}

TEST_F(StatsTest, ADamagedRunCountDoesNotStopTheRecording) {
    RunScene run;
    // Adding this run makes the count 0, which cannot divide the total. The average therefore
    // keeps its 7 and the log names the key, while the rest of the record goes on and the finished
    // count becomes 1.
    run.store().setInt(keys::timesplayed, -1);  // raised to 0 by this game over
    run.store().setInt(keys::averagescore, 7);
    Stats::score = 20;
    engine::LogCapture log;
    Stats::GameOver();
    EXPECT_EQ(run.store().getInt(keys::averagescore), 7);
    EXPECT_EQ(run.store().getInt(keys::gamesfinished), 1);
    EXPECT_EQ(log.count("timesplayed"), 1);
}

}  // namespace
