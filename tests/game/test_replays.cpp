// Replays of whole runs on the shipped content: runs played at any frame rate, by the
// bot, replay exactly headless; tampered or foreign replays are refused or caught; the
// daily challenge is the same all day and different the next; replays are kept and
// pruned beside the record.
#include <gtest/gtest.h>


#include <cfloat>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "game.h"
#include "platform/content.h"
#include "platform/frontend_fakes.h"
#include "platform/frontend_session.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/http.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "replay_check.h"
#include "run/keys.h"
#include "run/board_record.h"
#include "run/daily_challenge.h"
#include "run/replay_files.h"
#include "run/sim_driver.h"
#include "support/process.h"
#include "support/shipped_game.h"

namespace engine {
// Records whole bot runs, or builds tiny replays by hand, and checks that playing or keeping them
// gives the same figures everywhere. play feeds many of the tests: it drives a SimWorld frame by
// frame and collects what the world's ReplayRecorder kept, which then goes to replays::verify, to
// a ReplayPlayer or, as a file, to the game's command line. Tests that alter a recording work on
// copies of one good run, so the alteration is the only difference. Files shared with a child
// process live in a folder from freshDir, which the test removes when it reaches its end.
void PrintTo(const ReplayFigure& f, std::ostream* os) { *os << f.name << "=" << f.value; }
}  // namespace engine

using namespace engine;
using namespace vorsilt;
namespace fs = std::filesystem;

namespace {

using FrameTimes = std::function<double(long long frame)>;

struct Recorded {
    std::vector<Replay> runs;  // every run the world recorded, in order
};

// Runs the bot the way the simulator does, at the frame times given, for `runs` runs of
// at most `maxFrames` frames each; the last one still going is cut short as a closed
// window would.
Recorded play(uint64_t seed, const FrameTimes& dt, int runs, long long maxFrames, std::unique_ptr<Store> store = {},
              const std::function<void(World&)>& beforeEachRun = {}) {
    testsupport::SimWorld sim(seed, "default", std::move(store));
    Recorded out;
    World& world = sim.world;
    auto& driver = sim.driver;
    auto* recorder = world.system<ReplayRecorder>();
    // If the world is not ready or has no recorder, the caller gets an empty list, which a count
    // of the runs brings to light.
    if (!sim.ready() || !recorder) return out;
    sim.useBot();
    world.registerScene("bare", [](World&) {});
    world.loadScene("bare");
    // One frame in an empty scene moves the world's clocks before the first run, so a recording
    // does not start from a world at time zero.
    world.frame(1.0 / 60);
    // Counts frames across all the runs, so a pattern of frame times carries on into the next run
    // instead of starting over with it.
    long long frame = 0;
    for (int run = 0; run < runs; ++run) {
        // Comes before the run scene is opened, so what the callback sets, such as an armed daily
        // challenge or a live clock, already holds for the run about to start.
        if (beforeEachRun) beforeEachRun(world);
        const long long before = recorder->runsRecorded();
        if (run == 0) sim.openRunScene();
        driver->beginRun(world, run);
        // maxFrames applies to each run separately. The end is tested before a frame is played, so
        // the loop adds no frame to a run that is already over.
        for (long long n = 0; n < maxFrames && !driver->runOver(world); ++n) world.frame(dt(frame++));
        // Also closes a run that maxFrames stopped. Such a run is recorded too, with `ended`
        // false.
        recorder->endRun();
        // Only a higher count shows that this run was recorded. Without the comparison, whatever
        // the recorder holds would be added as if it were this run.
        if (recorder->runsRecorded() > before) out.runs.push_back(recorder->replay());
    }
    return out;
}

double at144(long long) { return 1.0 / 144; }
// 60 Hz with a dropped frame now and then and a long stall (capped to a third of a second).
double droppedFrames(long long f) { return f % 53 == 0 ? 0.9 : f % 11 == 0 ? 1.0 / 20 : 1.0 / 60; }
// Goes through eight frame times in turn. Frame 13, for instance, gives 13 % 8 = 5, the entry of
// 0.0, a frame in which no time passes.
double mixed(long long f) {
    static const double kCycle[] = {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.05, 1.0 / 90, 0.0, 1.0 / 75, 0.0123456789};
    return kCycle[f % 8];
}

// The verdict alone decides whether the run was reproduced. The three comparisons after it show
// where a failing replay parted from the recording: in its figures, its final world or its length.
void expectReproduced(const Replay& r, const std::string& what) {
    const replays::Verdict v = replays::verify(r, defaultContentDir());
    EXPECT_TRUE(v.reproduced()) << what << ": " << v.message;
    EXPECT_EQ(v.replayed.outcome, r.outcome) << what;
    EXPECT_EQ(v.replayed.worldHash, r.worldHash) << what;
    EXPECT_EQ(v.replayed.frameCount(), r.frameCount()) << what;
}

// A function that returns a value cannot use ASSERT, so a missing name is added as a failure and
// the test goes on with 0.
int64_t figure(const Replay& r, const std::string& name) {
    for (const auto& f : r.outcome)
        if (f.name == name) return f.value;
    ADD_FAILURE() << "no figure " << name;
    return 0;
}

using Result = testsupport::Exit;
Result runCli(const std::string& args) { return testsupport::game(args); }

// The process id keeps test processes that run side by side apart. Within one process the caller
// must pass a different name for each folder, because a folder already there is emptied.
fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("vorsilt-replays-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace

TEST(RunReplays, RunsAtAnyFrameRateReplayExactlyHeadless) {
    struct Case {
        const char* name;
        FrameTimes dt;
        // A ceiling, not a length. 144 * 40 frames of 1/144 s are 40 seconds and cut the first run
        // short, while the other two limits leave the run room to end by itself.
        long long maxFrames;
    } cases[] = {
        {"144 Hz, cut short", at144, 144 * 40},
        {"60 Hz with dropped frames, to the end", droppedFrames, 60 * 400},
        {"a mix of frame times, to the end", mixed, 60 * 600},
    };
    for (const Case& c : cases) {
        const Recorded rec = play(21, c.dt, 1, c.maxFrames);
        ASSERT_EQ(rec.runs.size(), 1u) << c.name;
        const Replay& r = rec.runs[0];
        EXPECT_GT(r.reports.size(), 10u) << c.name << ": the bot's finger is in the replay";
        EXPECT_GT(figure(r, "score"), 0) << c.name;
        expectReproduced(r, c.name);
    }
    // On a live clock (the window's, the page's) each stall advances one physics step, and
    // the run still replays exactly: the recorder keeps the step as taken.
    const Recorded live = play(21, droppedFrames, 1, 60 * 400, {}, [](World& w) { w.setLiveClock(true); });
    ASSERT_EQ(live.runs.size(), 1u);
    // droppedFrames asks for 0.9 s at frames 0, 53, 106 and so on. No recorded step may be longer
    // than kStallTime, so these frames must have been shortened before they were recorded.
    for (const auto& steps : live.runs[0].steps) EXPECT_LE(steps.seconds, Time::kStallTime) << "a stall was recorded as a burst";
    expectReproduced(live.runs[0], "stalls on a live clock");
    // Same seed, frame times and limit as the first case above, this time to look at the flag that
    // tells a stopped run from a finished one.
    const Recorded cut = play(21, at144, 1, 144 * 40);
    EXPECT_FALSE(cut.runs[0].ended) << "a run cut short says so";
}

TEST(RunReplays, TheWindowShowsAReplayAtItsPaceAndItEndsAsRecorded) {
    // A 144 Hz run shown on a 60 Hz display: 144 recorded frames a second of real time,
    // times the speed; none while paused; a stall is not made up in a burst.
    const Recorded rec = play(21, at144, 1, 144 * 20);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& r = rec.runs[0];
    LogCapture quiet;
    World world;
    Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    ReplayPlayer player(world, r);
    ReplayPace pace;
    // Sixty display frames of 1/60 s make one real second. The sum of what advance returns is the
    // number of recorded frames shown in it.
    auto second = [&] {
        int n = 0;
        for (int i = 0; i < 60; ++i) n += pace.advance(1.0 / 60, player);
        return n;
    };
    // Each display frame is worth 144 / 60 = 2.4 recorded frames, so advance has to carry the
    // fraction over to the next call. The tolerance of one covers what is left over at the end of
    // the second.
    EXPECT_NEAR(second(), 144, 1);
    pace.faster();
    pace.faster();
    EXPECT_EQ(pace.speed(), 4);
    EXPECT_NEAR(second(), 4 * 144, 1);
    // More calls than there are speeds, here upwards and then downwards, show that the speed stops
    // at kMaxSpeed and at 1.
    for (int i = 0; i < 5; ++i) pace.faster();
    EXPECT_EQ(pace.speed(), ReplayPace::kMaxSpeed);
    for (int i = 0; i < 9; ++i) pace.slower();
    EXPECT_EQ(pace.speed(), 1);
    pace.toggleHold();
    EXPECT_EQ(second(), 0) << "paused";
    pace.toggleHold();
    // Five seconds at this rate would be 720 frames. Only the frames of kMaxCatchUp seconds may be
    // shown, and the rest of the stall is dropped.
    EXPECT_NEAR(pace.advance(5.0, player), ReplayPace::kMaxCatchUp * 144, 1) << "a five-second stall";
    while (!pace.over()) pace.advance(1.0 / 60, player);
    // The frames shown in the samples above belong to the same playback, so the loop only had to
    // show the remainder. Together they must come to the recorded number, with none skipped or
    // repeated.
    EXPECT_EQ(player.frame(), r.frameCount());
    const Replay& shown = player.finish();
    // Speed changes, a pause and a stall came in between, yet the result is the recorded one: the
    // pace decides when a frame is shown, not what it computes.
    EXPECT_EQ(shown.outcome, r.outcome);
    EXPECT_EQ(shown.worldHash, r.worldHash);
}

TEST(RunReplays, AFrontEndShowsAReplayFromASlowDeviceAsItWasPlayed) {
    // Eight frames a second, as a page drawn in software may go: shown by a front end on a
    // real clock, each long frame is the step recorded, never taken again for a stall.
    const Recorded rec = play(33, [](long long) { return 1.0 / 8; }, 1, 8 * 40);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& r = rec.runs[0];
    LogCapture quiet;
    World world;
    Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    std::vector<std::string> errors;
    std::unique_ptr<ReplayPlayer> player;
    FrontendOptions options;
    // The session asks for the player through this callback. The test keeps ownership, because it
    // calls finish on the player after the loop.
    options.playback = [&](World& w) -> ReplayPlayer& {
        player = std::make_unique<ReplayPlayer>(w, r);
        return *player;
    };
    engine::testing::FakeSurface surface;
    engine::testing::FakeAudio audio;
    engine::testing::FakeHands hands;
    FrontendSession session(world, options, surface, audio, hands);
    // One resize is handed to start as a callback and another follows it. Neither may reach the
    // world's screen, since the recorded touch positions belong to the screen of the recording.
    ASSERT_TRUE(session.start(ArtLibrary{}, {60, false, 1, [&] { session.resize(300, 200); }}, errors));
    session.resize(200, 300);
    EXPECT_EQ(world.screen().width, r.screen.width) << "the recorded screen is kept";
    EXPECT_EQ(world.screen().height, r.screen.height);
    double now = 0;
    // The clock moves 1/60 s a turn while a recorded frame lasts 1/8 s, so a new one is due about
    // every 7.5 turns. At most 40 recorded seconds need about 2400 turns; the much higher bound
    // only keeps a playback that does not end from hanging the test.
    for (int i = 0; i < 100000 && !session.pace().over(); ++i) session.frame(session.step(now += 1.0 / 60, 60));
    ASSERT_TRUE(session.pace().over());
    const Replay& shown = player->finish();
    EXPECT_EQ(shown.outcome, r.outcome);
    EXPECT_EQ(shown.worldHash, r.worldHash);
}

TEST(RunReplays, LaterRunsOfASessionReplayInAFreshWorld) {
    // What ran before (the earlier runs, the menu) must not leak into a run: its replay
    // starts from a new world.
    const Recorded rec = play(8, [](long long) { return 1.0 / 60; }, 3, 60 * 300);
    ASSERT_EQ(rec.runs.size(), 3u);
    std::set<uint64_t> seeds;
    for (size_t i = 0; i < rec.runs.size(); ++i) {
        // The limit of 60 * 300 frames a run is meant to be out of reach. A run that hits it would
        // be cut short and fail here.
        EXPECT_TRUE(rec.runs[i].ended) << i;
        seeds.insert(rec.runs[i].seed);
        expectReproduced(rec.runs[i], "run " + std::to_string(i));
    }
    // A set drops duplicates, so a size of three means three different seeds.
    EXPECT_EQ(seeds.size(), 3u) << "every run gets its own seed";
}

// The simulator's run lines, one JSON object a run.
std::vector<nlohmann::json> runLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions turns ordinary text into a discarded value, which is not an
        // object. Objects without a "run" key are passed over as well, so other output may stand
        // between the run lines.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("run")) lines.push_back(std::move(j));
    }
    return lines;
}

// Every figure a replay certifies is the run line's.
void expectFiguresOfRunLine(const std::vector<ReplayFigure>& certified, const nlohmann::json& line,
                            const std::string& what) {
    // With an empty list the loop below would compare nothing and the check would pass.
    ASSERT_FALSE(certified.empty()) << what;
    for (const ReplayFigure& f : certified) {
        // The run line holds the kills in an object of their own. The prefix "kills." is six
        // characters long, so a figure named kills.X is looked up as X in that object, and other
        // figures at the top level.
        const bool kill = f.name.starts_with("kills.");
        const nlohmann::json& from = kill ? line["kills"] : line;
        const std::string key = kill ? f.name.substr(6) : f.name;
        // Reading a missing key of a const JSON object with [] is undefined, so its presence is
        // asserted before the value is read.
        ASSERT_TRUE(from.contains(key)) << what << ": the run line has no " << f.name;
        EXPECT_EQ(from[key].get<int64_t>(), f.value) << what << ": " << f.name;
    }
}

// The number has at least six digits with leading zeros, so run 7 becomes run-000007.vrpl. In a
// folder that starts empty, the number is also the run's place in the session.
std::string runFile(int run) {
    char name[32];
    std::snprintf(name, sizeof name, "run-%06d.vrpl", run);
    return name;
}

// A long session of the simulator, as a player's evening is: every run's replay plays
// again in a fresh world, whatever the runs before it left behind in the process, and
// certifies the figures of the run line.
class LongSession : public ::testing::TestWithParam<int> {};

TEST_P(LongSession, EveryRunsReplayReproducesInAFreshWorld) {
    const int seed = GetParam();
    const int runs = 30;
    // The seed is part of the name because several seeds may run in one process, where the process
    // id alone would give them the same folder.
    const fs::path dir = freshDir("session-" + std::to_string(seed));
    const Result sim = runCli("sim --runs " + std::to_string(runs) + " --seed " + std::to_string(seed) +
                              " --record-dir " + dir.string());
    ASSERT_EQ(sim.status, 0) << sim.out;
    const std::vector<nlohmann::json> lines = runLines(sim.out);
    // The lines are indexed by run number below, so a missing or additional line would pair a
    // replay with another run's figures.
    ASSERT_EQ(lines.size(), size_t(runs)) << sim.out;
    for (int run = 0; run < runs; ++run) {
        const std::string name = runFile(run);
        const std::string what = "seed " + std::to_string(seed) + ", " + name;
        Replay r;
        std::string error;
        ASSERT_TRUE(readReplayFile((dir / "replays" / name).string(), r, error)) << error;
        expectReproduced(r, what);
        // This compares the figures stored in the file. The call before has shown that playing the
        // run again gives the same ones.
        expectFiguresOfRunLine(r.outcome, lines[size_t(run)], what);
    }
    fs::remove_all(dir);
}

// Each seed becomes a test of its own that can be run or repeated alone. Four seeds of 30 runs
// check 120 replays.
INSTANTIATE_TEST_SUITE_P(Seeds, LongSession, ::testing::Values(1, 2, 3, 4));

TEST(RunReplays, AReplayCertifiesTheFiguresOfTheRunLineAndTheRecord) {
    // Diamonds still flying to the counter when the run ends count as the scene goes: the
    // replay ends there too, not before they land.
    const fs::path dir = freshDir("figures");
    const Result sim = runCli("sim --runs 1 --seed 5 --record-dir " + dir.string());
    ASSERT_EQ(sim.status, 0) << sim.out;
    const std::vector<nlohmann::json> lines = runLines(sim.out);
    ASSERT_EQ(lines.size(), 1u) << sim.out;
    Replay r;
    std::string error;
    ASSERT_TRUE(readReplayFile((dir / "replays" / runFile(0)).string(), r, error)) << error;
    const replays::Verdict v = replays::verify(r, defaultContentDir());
    ASSERT_TRUE(v.reproduced()) << v.message;
    // Uses the figures of the run as played again, not those written in the file, so the
    // simulator's line is held against a fresh computation.
    expectFiguresOfRunLine(v.replayed.outcome, lines[0], "seed 5");
    // The record's lifetime counts, after one run, are that run's.
    auto store = Store::openSqlite(dir.string());
    const struct {
        const char* key;
        const char* figure;
    } lifetime[] = {{keys::diamondscollected, "diamondsCollected"},
                    {keys::enemiesdestroyed, "enemiesDestroyed"},
                    {keys::powerupscollected, "powerUpsCollected"},
                    {keys::bulletsfired, "bulletsFired"},
                    {keys::highscore, "score"}};
    // The folder was new and held one run, so totals and best score must both equal that run's
    // figures. The table pairs the names because the record and the replay spell them differently.
    for (const auto& l : lifetime) EXPECT_EQ(store->getInt(l.key), figure(v.replayed, l.figure)) << l.key;
    const std::vector<replays::BoardEntry> board = replays::board(*store);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].score, figure(v.replayed, "score"));
    // Lets go of the database before its folder is deleted.
    store.reset();
    fs::remove_all(dir);
}

TEST(RunReplays, TamperedOrForeignReplaysAreNeverReportedReproduced) {
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 25);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& good = rec.runs[0];
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        // Refused is expected where the replay belongs to other content or another version,
        // Damaged where the file contradicts itself, and Differs where it can be played but gives
        // another result.
        replays::Verdict::Kind kind;
        const char* says;
    } cases[] = {
        {"other content", [](Replay& r) { r.contentHash ^= 1; }, replays::Verdict::Refused, "other content"},
        {"another game version", [](Replay& r) { r.gameVersion = "0.0.1"; }, replays::Verdict::Refused, "game version"},
        {"a raised score", [](Replay& r) { r.outcome[0].value += 100; }, replays::Verdict::Differs, "score: recorded"},
        {"another seed", [](Replay& r) { r.seed ^= 0x5555; }, replays::Verdict::Differs, ""},
        {"a moved finger",
         [](Replay& r) {
             // Only the positions change. Frames and order of the reports stay intact, so the file
             // is still consistent and the change shows only when the run is played.
             for (auto& e : r.reports) e.event.position.x *= 0.5f;
         },
         replays::Verdict::Differs, ""},
        // The finger's reports then fall after the last frame: the file contradicts itself.
        {"frames left out", [](Replay& r) { r.steps.back().count = std::max<uint32_t>(1, r.steps.back().count / 2); },
         replays::Verdict::Damaged, "after the last frame"},
        {"frames left out, and their reports",
         [](Replay& r) {
             // Halves the last step but keeps at least one frame of it. Reports at or past the new
             // end are removed, because frames count from 0: if 750 frames remain, the last is
             // 749. What is left is a shorter run that does not contradict itself.
             r.steps.back().count = std::max<uint32_t>(1, r.steps.back().count / 2);
             const uint64_t frames = r.frameCount();
             std::erase_if(r.reports, [frames](const Replay::Report& e) { return e.frame >= frames; });
         },
         replays::Verdict::Differs, ""},
    };
    for (const Case& c : cases) {
        // A new copy for each case keeps the changes from piling up.
        Replay bad = good;
        c.change(bad);
        const replays::Verdict v = replays::verify(bad, defaultContentDir());
        EXPECT_FALSE(v.reproduced()) << c.name;
        EXPECT_EQ(v.kind, c.kind) << c.name << ": " << v.message;
        EXPECT_NE(v.message.find(c.says), std::string::npos) << c.name << ": " << v.message;
    }
}

TEST(RunReplays, AHostileReplayIsAnsweredAtOnceAsDamaged) {
    // Each of these once hung the checker (a carry or a time scale that no step brings
    // down, 200 million frames of no time), aborted it (text that is not UTF-8) or reached
    // undefined behaviour (clocks and counts at their types' ends). Each is answered
    // before a frame is played.
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 10);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& good = rec.runs[0];
    const double huge = 1e308;
    struct Case {
        const char* name;
        std::function<void(Replay&)> spoil;
        const char* says;
    } cases[] = {
        {"a physics carry of 1e300", [](Replay& r) { r.physicsCarry = 1e300; }, "carry"},
        {"a physics carry of 1e9", [](Replay& r) { r.physicsCarry = 1e9; }, "carry"},
        {"a time scale of FLT_MAX", [](Replay& r) { r.clocks.timeScale = FLT_MAX; }, "time scale"},
        {"a time scale of 1e12", [](Replay& r) { r.clocks.timeScale = 1e12f; }, "time scale"},
        {"a frame's step of 1e30", [](Replay& r) { r.clocks.deltaTime = 1e30f; }, "time step"},
        {"200 million frames of no time",
         [](Replay& r) {
             // One entry stands for any number of equal frames, so a tiny file can ask for a vast
             // amount of work. At 0 seconds each, the play time stays 0 and a limit on time alone
             // would let it through.
             r.steps = {{200'000'000, 0.0}};
             r.reports.clear();
         },
         "too long"},
        {"5 million frames of no time",
         [](Replay& r) {
             // The answer expected here weighs the number of frames against the seconds of play,
             // which are 0, and not the number by itself as in the case above.
             r.steps = {{5'000'000, 0.0}};
             r.reports.clear();
         },
         "seconds of play can have"},
        {"a run of a week",
         [](Replay& r) {
             // 7 * 86400 = 604800 frames of one second each. That is far fewer frames than in the
             // two cases above, so here the length in time has to be caught.
             r.steps = {{7 * 86400, 1.0}};
             r.reports.clear();
         },
         "longer than any run"},
        {"a clock of 1e308", [huge](Replay& r) { r.clocks.time = huge; }, "clock is further"},
        {"a real-time clock of 1e308", [huge](Replay& r) { r.clocks.realtimeSinceStartup = huge; }, "clock is further"},
        {"a scene that ran for 1e308 s", [huge](Replay& r) { r.clocks.timeSinceLevelLoad = huge; }, "run before it started"},
        {"a frame count of INT64_MAX", [](Replay& r) { r.clocks.frameCount = INT64_MAX; }, "count is out of range"},
        {"a step count of INT64_MAX", [](Replay& r) { r.clocks.physicsStepCount = INT64_MAX; }, "count is out of range"},
        {"a ship that is not UTF-8", [](Replay& r) { r.ship = "Alph\xe1"; }, "UTF-8"},
        {"a version that is not UTF-8", [](Replay& r) { r.gameVersion = "\xff\xfe"; }, "UTF-8"},
        {"a figure's name that is not UTF-8", [](Replay& r) { r.outcome[0].name = "sc\xc0\xafre"; }, "UTF-8"},
        {"a record key that is not UTF-8", [](Replay& r) { r.record.push_back({"\xed\xa0\x80", StoreValue::ofInt(1)}); }, "UTF-8"},
    };
    for (const Case& c : cases) {
        Replay bad = good;
        c.spoil(bad);
        const replays::Verdict v = replays::verify(bad, defaultContentDir());
        EXPECT_EQ(v.kind, replays::Verdict::Damaged) << c.name << ": " << v.message;
        // The kind is the same for all these cases, so only the message shows that the intended
        // check gave the answer and not another one that happened to fire.
        EXPECT_NE(v.message.find(c.says), std::string::npos) << c.name << ": " << v.message;
    }
}

TEST(RunReplays, TheCheckerAnswersEveryHostileFileWithoutAborting) {
    const fs::path dir = freshDir("hostile");
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 10);
    ASSERT_EQ(rec.runs.size(), 1u);
    std::string error;
    Replay badShip = rec.runs[0];
    badShip.ship = "\xff";
    // A file named in bytes that are not UTF-8 holds a good replay: the run line still prints.
    const std::string oddName = (dir / "odd-\xff\xfe.vrpl").string();
    ASSERT_TRUE(writeReplayFile(oddName, rec.runs[0], error)) << error;
    {
        std::string bytes = encodeReplay(badShip);  // a reader refuses it; write it as a forger would
        std::ofstream((dir / "ship.vrpl").string(), std::ios::binary) << bytes;
        // A huge file of the right magic, and a gigabyte of zeros (sparse: nothing is written).
        std::ofstream big((dir / "big.vrpl").string(), std::ios::binary);
        big << "VRPL";
    }
    // Comes after the block has closed the stream, whose four bytes are then on disk. One byte
    // over the limit is the smallest size that must be turned away, and with the right magic in
    // front the size is the only reason.
    fs::resize_file(dir / "big.vrpl", Replay::kMaxFileBytes + 1);
    { std::ofstream((dir / "zeros.vrpl").string(), std::ios::binary); }
    // Growing a file this way fills it with zeros. They stand where the magic should be, and that
    // is what the answer has to name.
    fs::resize_file(dir / "zeros.vrpl", 1ULL << 30);
    struct Case {
        std::string file;
        int status;
        const char* says;
    } cases[] = {
        {oddName, 0, "\"verdict\":\"reproduced\""},
        {(dir / "ship.vrpl").string(), 1, "UTF-8"},
        {(dir / "big.vrpl").string(), 1, "more than any run's"},
        {(dir / "zeros.vrpl").string(), 1, "not a replay"},
    };
    for (const Case& c : cases) {
        const Result r = runCli("replay '" + c.file + "' --json");
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.file << "\n" << r.out;
        // The expected words could also come from a plain error message. Asking for the verdict
        // key as well shows that the answer is still in the JSON form --json promises.
        EXPECT_NE(r.out.find("\"verdict\""), std::string::npos) << c.file << ": one line of JSON\n" << r.out;
    }
    fs::remove_all(dir);
}

TEST(RunReplays, AReplayWhoseClaimsBreakTheRulesIsNeverCertified) {
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 25);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& good = rec.runs[0];
    // The forged cases below count on a run flown in Alpha, either by claiming another ship or by
    // leaving this one in place.
    ASSERT_EQ(good.ship, "Alpha");
    const std::string date = "2026-12-25";
    // Changes the entry if the key is there and adds it otherwise, so a forged record does not end
    // up with the same key twice.
    auto setRecord = [](Replay& r, const std::string& key, StoreValue value) {
        for (auto& e : r.record)
            if (e.key == key) {
                e.value = value;
                return;
            }
        r.record.push_back({key, value});
    };
    // Sets the date and the seed that belongs to it together. A case built on this passes the seed
    // check and breaks only the rule it adds.
    auto daily = [&](Replay& r) {
        r.daily = date;
        r.seed = replays::dailySeed(date);
    };
    struct Case {
        const char* name;
        std::function<void(Replay&)> forge;
        const char* says;
    } cases[] = {
        {"it claims another ship than it flew", [](Replay& r) { r.ship = "Zeta"; }, "ship: it claims Zeta"},
        {"a ship the record does not own",
         [&](Replay& r) {
             // The record and the claim are changed alike, so they agree with each other, unlike
             // in the first case. What remains wrong is that the record does not own the ship.
             setRecord(r, keys::shipskin, StoreValue::ofString("Zeta"));
             r.ship = "Zeta";
         },
         "not owned"},
        {"no ship of the game",
         [&](Replay& r) {
             setRecord(r, keys::shipskin, StoreValue::ofString("Zorg"));
             r.ship = "Zorg";
         },
         "none of the game's ships"},
        {"another day's challenge", [&](Replay& r) { r.daily = "2027-01-04"; }, "not the challenge of 2027-01-04"},
        {"a challenge in another ship",
         [&](Replay& r) {
             daily(r);
             setRecord(r, keys::shipskin, StoreValue::ofString("Zeta"));
             // Ownership is added so that the challenge's fixed ship, and not a missing purchase,
             // is the rule that is broken.
             setRecord(r, keys::ownership("Zeta"), StoreValue::ofInt(1));
             r.ship = "Zeta";
         },
         "flown in Alpha"},
        {"a challenge with upgrades",
         [&](Replay& r) {
             daily(r);
             setRecord(r, keys::upgradeLevel("Spinners"), StoreValue::ofInt(2));
             setRecord(r, keys::powerUpOdds("Spinners"), StoreValue::ofInt(2));
         },
         "without upgrades"},
        {"a challenge not yet played",
         [&](Replay& r) {
             // The seed is the right one for that date, so only the date itself can be turned
             // down.
             r.daily = "2099-01-01";
             r.seed = replays::dailySeed(r.daily);
         },
         "has not been played yet"},
        {"drop odds of 100", [&](Replay& r) { setRecord(r, keys::powerUpOdds("Spinners"), StoreValue::ofInt(100)); },
         "SpinnersPowerUpOdds is 100"},
        {"odds above the level's",
         [&](Replay& r) {
             // Level 1 allows odds of 5, so 10 is too much. The accepted record after the loop has
             // level 5 with odds of 25, the same five points a level.
             setRecord(r, keys::upgradeLevel("Darters"), StoreValue::ofInt(1));
             setRecord(r, keys::powerUpOdds("Darters"), StoreValue::ofInt(10));
         },
         "level 1 gives 5"},
        {"an upgrade level past the last",
         [&](Replay& r) { setRecord(r, keys::upgradeLevel("Darters"), StoreValue::ofInt(9)); }, "levels go from 0 to 5"},
        {"a level below nothing",
         [&](Replay& r) { setRecord(r, keys::upgradeLevel("Darters"), StoreValue::ofInt(-1)); }, "levels go from 0"},
        {"an upgrade the workshop does not sell",
         [&](Replay& r) { setRecord(r, "MothershipsPowerUpOdds", StoreValue::ofInt(5)); }, "no upgrade the workshop sells"},
        {"odds as text", [&](Replay& r) { setRecord(r, keys::powerUpOdds("Darters"), StoreValue::ofString("5")); },
         "not a whole number"},
    };
    for (const Case& c : cases) {
        Replay forged = good;
        c.forge(forged);
        const replays::Verdict v = replays::verify(forged, defaultContentDir());
        EXPECT_EQ(v.kind, replays::Verdict::Differs) << c.name << ": " << v.message;
        // These words are common to all the rule breaks. They tell a broken rule from a run that
        // merely played out differently, which is also reported as Differs.
        EXPECT_NE(v.message.find("breaks the game's rules"), std::string::npos) << c.name << ": " << v.message;
        EXPECT_NE(v.message.find(c.says), std::string::npos) << c.name << ": " << v.message;
    }
    // What a player can have: bought upgrades at the odds the workshop gives, an owned ship.
    Replay upgraded = good;
    setRecord(upgraded, keys::upgradeLevel("Darters"), StoreValue::ofInt(5));
    setRecord(upgraded, keys::powerUpOdds("Darters"), StoreValue::ofInt(25));
    // Only the rules are asked here, and an empty answer means none is broken. The run is not
    // played, because other drop odds could make it go differently from the recording.
    EXPECT_EQ(replays::ruleBreak(upgraded), "");
    const replays::Verdict v = replays::verify(good, defaultContentDir());
    ASSERT_TRUE(v.reproduced()) << v.message;
    // What is certified must agree with the replay field by field. An empty daily marks an
    // ordinary run.
    EXPECT_EQ(v.certified.ship, "Alpha");
    EXPECT_EQ(v.certified.daily, "");
    EXPECT_EQ(v.certified.score, figure(good, "score"));
    EXPECT_EQ(v.certified.timeLived, figure(good, "timeLived"));
    EXPECT_EQ(v.certified.diamondsCollected, figure(good, "diamondsCollected"));
    EXPECT_EQ(v.certified.frames, good.frameCount());
    EXPECT_EQ(v.certified.figures, good.outcome);
}

TEST(RunReplays, AForgedBoardEntryIsNeverMarkedVerified) {
    // Two sessions: this player's three runs, and another player's run.
    const fs::path dir = freshDir("forged"), other = freshDir("forged-other");
    ASSERT_EQ(runCli("sim --runs 3 --seed 5 --record-dir " + dir.string()).status, 0);
    ASSERT_EQ(runCli("sim --runs 1 --seed 9 --ship Zeta --record-dir " + other.string()).status, 0);
    std::vector<replays::BoardEntry> honest;
    {
        auto store = Store::openSqlite(dir.string());
        honest = replays::board(*store);
    }
    ASSERT_EQ(honest.size(), 3u);
    for (auto& e : honest) {
        ASSERT_EQ(e.check, replays::BoardEntry::Verified) << e.why;
        // The simulator has already marked these entries Verified. Putting the marks back makes
        // sure that those read later come from the checkBoard call in the loop.
        e.check = replays::BoardEntry::Unchecked;
    }
    // Two of the cases below are noticed only through the score, so the first two entries must not
    // have the same one.
    ASSERT_NE(honest[0].score, honest[1].score);
    const fs::path folder = dir / "replays";
    fs::copy_file(folder / honest[0].replay, dir / "kept.vrpl");
    struct Case {
        const char* name;
        std::function<void(std::vector<replays::BoardEntry>&)> forge;
        // The expected marks in board order, one for each of the three entries. They also show
        // that one bad entry does not spoil the others.
        std::vector<replays::BoardEntry::Check> marks;
        const char* says;  // in the first failed entry's reason
    } cases[] = {
        {"honest", [](auto&) {}, {replays::BoardEntry::Verified, replays::BoardEntry::Verified, replays::BoardEntry::Verified}, ""},
        {"a score edited", [](auto& b) { b[0].score = 999999; },
         {replays::BoardEntry::Failed, replays::BoardEntry::Verified, replays::BoardEntry::Verified},
         "score: the board shows 999999"},
        {"two replays swapped", [](auto& b) { std::swap(b[0].replay, b[1].replay); },
         {replays::BoardEntry::Failed, replays::BoardEntry::Failed, replays::BoardEntry::Verified}, "score: the board shows"},
        {"another ship shown", [](auto& b) { b[1].ship = "Zeta"; },
         {replays::BoardEntry::Verified, replays::BoardEntry::Failed, replays::BoardEntry::Verified}, "ship: the board shows Zeta"},
        {"shown as a daily run", [](auto& b) { b[2].daily = "2026-12-25"; },
         {replays::BoardEntry::Verified, replays::BoardEntry::Verified, replays::BoardEntry::Failed}, "daily: the board shows the challenge"},
        {"another player's replay copied in",
         [&](auto& b) { fs::copy_file(other / "replays" / "run-000000.vrpl", folder / b[0].replay, fs::copy_options::overwrite_existing); },
         {replays::BoardEntry::Failed, replays::BoardEntry::Verified, replays::BoardEntry::Verified}, ""},
        {"one replay behind two scores",
         [](auto& b) {
             b[1].replay = b[0].replay;
             // With the ship made equal too, the score is what gives the second entry away.
             b[1].ship = b[0].ship;
         },
         {replays::BoardEntry::Verified, replays::BoardEntry::Failed, replays::BoardEntry::Verified}, "score"},
        {"a replay gone", [&](auto& b) { fs::remove(folder / b[2].replay); },
         {replays::BoardEntry::Verified, replays::BoardEntry::Verified, replays::BoardEntry::Failed}, "cannot be read"},
    };
    for (const Case& c : cases) {
        // One case overwrites the first entry's file and another deletes the third's. The first is
        // restored here from the copy outside the folder, the third by the rename at the end of
        // the loop. The cases leave the second entry's file alone, so it needs no copy.
        fs::copy_file(dir / "kept.vrpl", folder / honest[0].replay, fs::copy_options::overwrite_existing);
        std::vector<replays::BoardEntry> forged = honest;
        std::string kept2 = (folder / honest[2].replay).string() + ".kept";
        fs::copy_file(folder / honest[2].replay, kept2, fs::copy_options::overwrite_existing);
        c.forge(forged);
        auto store = Store::openSqlite(dir.string());
        // The forged list goes into the record, checkBoard reads it from there and writes its
        // marks back, and board then returns them. Nothing is handed over directly, so the test
        // takes the same way as a board edited on disk.
        replays::setBoard(*store, forged);
        LogCapture quiet;
        // Counts the entries that were checked, not those that passed: it is 3 for the cases with
        // failures too.
        EXPECT_EQ(replays::checkBoard(*store, defaultContentDir()), 3) << c.name;
        const std::vector<replays::BoardEntry> marked = replays::board(*store);
        ASSERT_EQ(marked.size(), 3u) << c.name;
        bool saidWhy = false;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(marked[i].check, c.marks[i]) << c.name << ", entry " << i << ": " << marked[i].why;
            if (marked[i].check == replays::BoardEntry::Failed && !saidWhy) {
                saidWhy = true;
                EXPECT_NE(marked[i].why.find(c.says), std::string::npos) << c.name << ": " << marked[i].why;
            }
        }
        store.reset();
        fs::rename(kept2, folder / honest[2].replay);
    }
    fs::remove_all(dir);
    fs::remove_all(other);
}

TEST(RunReplays, TheReplayCommandExitsZeroOnlyWhenTheRunIsReproduced) {
    const fs::path dir = freshDir("cli");
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 15);
    ASSERT_EQ(rec.runs.size(), 1u);
    Replay raised = rec.runs[0];
    raised.outcome[0].value += 1;
    Replay foreign = rec.runs[0];
    foreign.contentHash ^= 1;
    std::string error;
    ASSERT_TRUE(writeReplayFile((dir / "good.vrpl").string(), rec.runs[0], error)) << error;
    ASSERT_TRUE(writeReplayFile((dir / "raised.vrpl").string(), raised, error)) << error;
    ASSERT_TRUE(writeReplayFile((dir / "foreign.vrpl").string(), foreign, error)) << error;
    {
        std::string bytes = encodeReplay(rec.runs[0]);
        FILE* f = std::fopen((dir / "cut.vrpl").c_str(), "wb");
        // Writes only the first third of the encoded bytes, as a copy broken off halfway would
        // leave. writeReplayFile takes a whole Replay and could not produce this.
        std::fwrite(bytes.data(), 1, bytes.size() / 3, f);
        std::fclose(f);
    }
    struct Case {
        const char* file;
        // Only zero or not zero is asked for here. The table of claims further down names the
        // exact status: 3 for a claim that does not hold, 2 for options that are incomplete.
        bool zero;
        const char* says;
    } cases[] = {
        {"good.vrpl", true, "\"reproduced\":true"},
        {"raised.vrpl", false, "score: recorded"},
        {"foreign.vrpl", false, "refused: it was made on other content"},
        {"cut.vrpl", false, "damaged replay"},
        {"missing.vrpl", false, "cannot be read"},
    };
    for (const Case& c : cases) {
        const Result r = runCli("replay " + (dir / c.file).string() + " --json");
        EXPECT_EQ(r.status == 0, c.zero) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.file << "\n" << r.out;
    }
    // Given what a board shows beside the replay, it certifies exactly that or fails.
    const std::string good = "replay " + (dir / "good.vrpl").string() + " --json";
    const std::string score = std::to_string(figure(rec.runs[0], "score"));
    const struct {
        std::string claims;
        int status;
        const char* says;
    } claims[] = {
        // This run was cut short: no board entry.
        {" --claim-score " + score + " --claim-ship Alpha --claim-daily ordinary", 3, "cut short"},
        {" --claim-score 999999 --claim-ship Alpha --claim-daily ordinary", 3, "score: the board shows 999999"},
        {" --claim-score " + score + " --claim-ship Mu --claim-daily ordinary", 3, "ship: the board shows Mu"},
        {" --claim-score " + score + " --claim-ship Alpha --claim-daily 2026-12-25", 3, "daily: the board shows"},
        {" --claim-score " + score, 2, "go together"},
    };
    for (const auto& c : claims) {
        const Result r = runCli(good + c.claims);
        EXPECT_EQ(r.status, c.status) << c.claims << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.claims << "\n" << r.out;
    }
    fs::remove_all(dir);
}

TEST(RunReplays, TheDailyChallengeIsTheSameAllDayAndDifferentTheNext) {
    EXPECT_EQ(replays::dailySeed("2026-12-25"), replays::dailySeed("2026-12-25"));
    EXPECT_NE(replays::dailySeed("2026-12-25"), replays::dailySeed("2026-12-26"));
    EXPECT_NE(replays::dailySeed("2026-12-31"), replays::dailySeed("2027-01-01"));
    // 2024 and 2000 are leap years, so the 29th of February exists in both. 1900 in the next list
    // is not: it can be divided by 100 but not by 400.
    for (const char* d : {"2026-12-25", "2024-02-29", "2000-02-29", "1970-01-01"}) EXPECT_TRUE(replays::isDate(d)) << d;
    for (const char* d : {"2026-13-01", "2025-02-29", "1900-02-29", "2026-12-32", "2026-1-01", "26-12-25", "2026-12-25x",
                          "", "yyyy-mm-dd", "2026-04-31"})
        EXPECT_FALSE(replays::isDate(d)) << d;

    // Two players on the same day (their own seeds) get the same run, spawns, drops and all:
    // with the still finger, every figure of the run line agrees. The next day's differs.
    auto runLine = [](const char* date, int playerSeed) {
        Result r = runCli(std::string("sim --bot still --daily ") + date + " --seed " + std::to_string(playerSeed));
        EXPECT_EQ(r.status, 0) << r.out;
        // Drops the start of the line, where the two players' seeds differ, so the rest can be
        // compared as text. If "frames" is missing, the whole output is returned and appears in
        // the failure.
        const size_t at = r.out.find("\"frames\"");  // after the player's own seed
        return at == std::string::npos ? r.out : r.out.substr(at);
    };
    const std::string today = runLine("2026-12-25", 1);
    // Makes sure that the text is a real daily run line. Two identical error messages would
    // satisfy the comparison that follows just as well.
    EXPECT_NE(today.find("\"daily\":\"2026-12-25\""), std::string::npos) << today;
    EXPECT_EQ(runLine("2026-12-25", 2), today);
    EXPECT_NE(runLine("2026-12-26", 1), today);
}

TEST(RunReplays, ADailyRunFliesTheDailyShipWithoutUpgradesAndKeepsTheDaysBest) {
    const fs::path dir = freshDir("daily");
    const std::string date = "2026-12-25";
    // Opens the same folder anew at each call. The block below and each call of play let go of
    // their store before the next is opened, so what is read has been through the disk.
    auto record = [&dir] {
        auto store = Store::openSqlite(dir.string());
        return store;
    };
    {
        auto s = record();
        // The player's own ship, odds and level. The challenge has to set them aside for the run
        // and give them back unchanged afterwards.
        s->setString(keys::shipskin, "Zeta");
        s->setInt(keys::ownership("Zeta"), 1);
        s->setInt(keys::powerUpOdds("Spinners"), 60);
        s->setInt(keys::upgradeLevel("Spinners"), 3);
    }
    std::vector<Replay> daily;
    for (uint64_t seed : {3u, 4u}) {
        // play takes the store over, and it is closed along with the world when play returns. The
        // seed passed in is the session's own; the replay must still carry the seed of the day.
        const Recorded rec = play(seed, [](long long) { return 1.0 / 60; }, 1, 60 * 400, record(),
                                  [&date](World& w) { replays::armDaily(w, date); });
        ASSERT_EQ(rec.runs.size(), 1u);
        daily.push_back(rec.runs[0]);
    }
    for (const Replay& r : daily) {
        EXPECT_EQ(r.daily, date);
        EXPECT_EQ(r.ship, replays::kDailyShip);
        EXPECT_EQ(r.seed, replays::dailySeed(date)) << "the same seed for every player and every session";
        // The replay holds the record as the run saw it, so the odds of 60 set above must be
        // missing from it.
        for (const auto& e : r.record) EXPECT_EQ(e.key.find("PowerUpOdds"), std::string::npos) << e.key;
        expectReproduced(r, "daily");
    }
    auto s = record();
    EXPECT_EQ(s->getString(keys::shipskin), "Zeta") << "the player's ship comes back after the challenge";
    EXPECT_EQ(s->getInt(keys::powerUpOdds("Spinners")), 60);
    EXPECT_EQ(s->getInt(keys::upgradeLevel("Spinners")), 3);
    // The better of the two runs must be kept, whichever was played first.
    const int64_t best = std::max(figure(daily[0], "score"), figure(daily[1], "score"));
    EXPECT_EQ(s->getInt(replays::dailyBestKey(date)), best);
    const std::string file = s->getString(replays::dailyReplayKey(date));
    Replay kept;
    std::string error;
    ASSERT_TRUE(readReplayFile((dir / "replays" / file).string(), kept, error)) << error;
    // Checks the kept file itself, so the best score and the replay stored for that day cannot
    // belong to different runs.
    EXPECT_EQ(figure(kept, "score"), best);
    s.reset();
    fs::remove_all(dir);
}

TEST(RunReplays, TheLastFiftyRunsAndThePinnedBestsAreKept) {
    const fs::path dir = freshDir("keep");
    {
        WorldConfig cfg;
        cfg.store = Store::openSqlite(dir.string());
        World world(std::move(cfg));
        Store& store = world.store();
        for (int i = 0; i < 60; ++i) {
            Replay r;
            r.scene = "sc_Game";
            // One step gives the replay a length. These replays go to keep and are not played, so
            // they need no more than that.
            r.addStep(1.0 / 60);
            r.ended = i != 4;  // run 4 was cut short: however high, it is no entry
            // Runs 0, 1 and 2 score 1000, 999 and 998, run 4 scores 5000 and each other run its
            // own number. The early runs therefore lead the board although they are the oldest.
            r.outcome = {{"score", i < 3 ? 1000 - i : i == 4 ? 5000 : i}};
            r.record = store.entries();
            if (i == 7) r.daily = "2026-12-24";
            replays::keep(world, r);
        }
        const std::vector<replays::BoardEntry> board = replays::board(store);
        ASSERT_EQ(board.size(), size_t(replays::kBoardSize));
        const std::vector<std::pair<int64_t, std::string>> top = {
            {1000, "run-000000.vrpl"}, {999, "run-000001.vrpl"}, {998, "run-000002.vrpl"}, {59, "run-000059.vrpl"}};
        for (size_t i = 0; i < top.size(); ++i) {
            const size_t at = i < 3 ? i : 3;
            EXPECT_EQ(board[at].score, top[i].first) << at;
            EXPECT_EQ(board[at].replay, top[i].second) << at;
            EXPECT_EQ(board[at].check, replays::BoardEntry::Unchecked) << at;
        }
        // Ten entries: the three early runs, then runs 59 down to 53 with their own numbers as
        // scores. If run 4 had been let in with its 5000, the last would be 54.
        EXPECT_EQ(board.back().score, 53);
        EXPECT_EQ(store.getString(replays::dailyReplayKey("2026-12-24")), "run-000007.vrpl");
    }
    std::set<std::string> files;
    for (const auto& f : fs::directory_iterator(dir / "replays")) files.insert(f.path().filename().string());
    // The last 50 runs are 10 to 59. Runs 0, 1 and 2 stay for the board and run 7 as that day's
    // best, which makes 54. Runs 3, 4, 5, 6, 8 and 9 have nothing to hold them.
    EXPECT_EQ(files.size(), 54u);
    for (const char* kept : {"run-000000.vrpl", "run-000001.vrpl", "run-000002.vrpl", "run-000007.vrpl",
                             "run-000010.vrpl", "run-000059.vrpl"})
        EXPECT_TRUE(files.count(kept)) << kept << " (a board entry, the day's best or one of the last 50)";
    for (const char* gone : {"run-000003.vrpl", "run-000004.vrpl", "run-000009.vrpl"}) EXPECT_FALSE(files.count(gone)) << gone;
    fs::remove_all(dir);
}

TEST(RunReplays, PlayingOnlineEveryFinishedRunIsQueuedAndKeptUntilItIsSent) {
    const fs::path dir = freshDir("queue");
    {
        WorldConfig cfg;
        cfg.store = Store::openSqlite(dir.string());
        World world(std::move(cfg));
        OnlineOptions o;
        o.server = "http://127.0.0.1:1";
        // The queue holds bare file names, so this must be the folder that keep writes to, the
        // replays folder beside the record.
        o.replayDir = (dir / "replays").string();
        // A server that never answers: every run waits.
        installOnlineGameService(world, std::make_unique<ScriptedTransport>(world.services().callbacks()), o);
        for (int i = 0; i < 60; ++i) {
            Replay r;
            r.scene = "sc_Game";
            r.addStep(1.0 / 60);
            r.ended = i != 4;  // cut short: not a finished run, never sent
            r.outcome = {{"score", i}};
            r.record = world.store().entries();
            replays::keep(world, r);
        }
        const std::vector<std::string> queued = submissions::queuedFiles(world.store());
        // Sixty runs less the one cut short.
        EXPECT_EQ(queued.size(), 59u);
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "run-000004.vrpl"), 0);
        ASSERT_TRUE(world.store().flush());
    }
    std::set<std::string> files;
    for (const auto& f : fs::directory_iterator(dir / "replays")) files.insert(f.path().filename().string());
    // Runs 10 to 59 would stay in any case as the last 50. Of the ten before them, nine are still
    // queued and only run 4 goes, so 59 files remain.
    EXPECT_EQ(files.size(), 59u) << "a queued run's replay is never pruned";
    EXPECT_FALSE(files.count("run-000004.vrpl"));
    fs::remove_all(dir);
}

TEST(RunReplays, AShipAndUpgradesKeptAsideForADailyRunComeBackAfterACrash) {
    struct Case {
        // The first stash is whole and puts the ship back. The second is not JSON, so the ship
        // stays and the text is set aside under another key. The third is valid JSON with a text
        // given as a number, a bare number and an entry without a key, all passed over.
        const char* stash;
        const char* ship;  // afterwards
        bool damagedKept;
    } cases[] = {
        {R"([{"key":"shipskin","type":3,"value":"Mu"},{"key":"SnakesPowerUpOdds","type":1,"value":40}])", "Mu", false},
        {"{not json", "Alpha", true},
        {R"([{"key":"shipskin","type":1,"value":"Mu"}, 7, {"type":3}])", "Alpha", false},
    };
    for (const Case& c : cases) {
        Store store;
        store.setString(keys::shipskin, "Alpha");
        store.setString("daily.stash", c.stash);
        replays::restoreAfterDaily(store);
        EXPECT_EQ(store.getString(keys::shipskin), c.ship) << c.stash;
        // The stash is gone in all three cases, so a later start does not restore it again over
        // what the player has chosen since.
        EXPECT_FALSE(store.hasKey("daily.stash")) << c.stash;
        EXPECT_EQ(store.hasKey("daily.stash.damaged"), c.damagedKept) << c.stash;
    }
}

// A world's daily challenge and its viewer are the world's own: a world made later in the
// same process (the next session's, a check's) starts with neither.
TEST(RunReplays, ADailyArmedInOneWorldIsPlayedByThatWorldsNextRunOnly) {
    // Called at both ends, so that state shared by the process does not reach this test from an
    // earlier one or a later test from this one.
    resetSharedState();
    const std::string date = "2026-12-25";
    // Starts the run scene in `world`; the run it records.
    auto startRun = [](World& world) {
        // An empty scene under the game's name is enough to start a recording, so no content has
        // to be loaded. The loaded scene gets one frame before the recorder is asked.
        world.registerScene("sc_Game", [](World&) {});
        world.loadScene("sc_Game");
        world.frame(1.0 / 60);
        auto* recorder = world.system<ReplayRecorder>();
        EXPECT_TRUE(recorder && recorder->recording());
        return recorder ? recorder->replay() : Replay{};
    };
    {
        // This world goes away with its challenge still armed. The next one may even be built at
        // the same address, so a challenge remembered by address or in a global would show up
        // there.
        World armedButLeft;
        replays::armDaily(armedButLeft, date);
        EXPECT_TRUE(replays::dailyArmed(armedButLeft));
    }
    {
        World fresh;
        fresh.store().setString(keys::shipskin, "Zeta");
        EXPECT_FALSE(replays::dailyArmed(fresh));
        const Replay r = startRun(fresh);
        EXPECT_EQ(r.daily, "") << "another world's challenge";
        EXPECT_NE(r.seed, replays::dailySeed(date));
        EXPECT_EQ(r.ship, "Zeta");
    }
    {
        World world;
        world.store().setString(keys::shipskin, "Zeta");
        replays::armDaily(world, date);
        const Replay r = startRun(world);
        // The challenge is used up when the run starts, not when it ends: the run is still being
        // recorded at this point.
        EXPECT_FALSE(replays::dailyArmed(world)) << "one run plays it";
        EXPECT_EQ(r.daily, date);
        EXPECT_EQ(r.seed, replays::dailySeed(date));
        EXPECT_EQ(r.ship, replays::kDailyShip);
    }
    resetSharedState();
}

TEST(RunReplays, AViewerSetOnOneWorldChecksOnlyThatWorldsRuns) {
    resetSharedState();
    LogCapture quiet;
    const fs::path dir = freshDir("viewer");
    // The viewers' callbacks keep references to these lists, so the lists are declared before the
    // worlds and outlive them.
    std::vector<std::string> checkedByFirst, checkedBySecond;
    auto viewerInto = [](std::vector<std::string>& checked) {
        replays::Viewer v;
        v.check = [&checked](const std::string& path, const replays::BoardEntry&) { checked.push_back(path); };
        return v;
    };
    auto finishedRun = [](World& world, int score) {
        Replay r;
        r.scene = "sc_Game";
        r.addStep(1.0 / 60);
        r.ended = true;
        r.outcome = {{"score", score}};
        r.record = world.store().entries();
        replays::keep(world, r);
    };
    {
        World first;
        replays::setViewer(first, viewerInto(checkedByFirst));
    }
    {
        WorldConfig cfg;
        cfg.store = Store::openSqlite(dir.string());
        World second(std::move(cfg));
        // An empty function counts as false, so this world has no check of its own and has not
        // taken over the one set before.
        EXPECT_FALSE(replays::viewer(second).check);
        finishedRun(second, 100);
        EXPECT_TRUE(checkedByFirst.empty()) << "a viewer of a world that is gone";
        replays::setViewer(second, viewerInto(checkedBySecond));
        // The first run was kept while no viewer was set, so it is not checked afterwards. Only
        // this second one, number 000001, reaches the callback.
        finishedRun(second, 200);
        ASSERT_EQ(checkedBySecond.size(), 1u);
        EXPECT_EQ(fs::path(checkedBySecond[0]).filename(), "run-000001.vrpl");
        // Both runs are on the board: a run is entered whether or not a viewer is there to check
        // it.
        ASSERT_EQ(replays::board(second.store()).size(), 2u);
    }
    EXPECT_TRUE(checkedByFirst.empty());
    fs::remove_all(dir);
    resetSharedState();
}
