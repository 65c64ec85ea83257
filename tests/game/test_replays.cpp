// Replays of whole runs on the shipped content: runs played at any frame rate, by the
// bot, replay exactly headless; tampered or foreign replays are refused or caught; the
// daily challenge is the same all day and different the next; replays are kept and
// pruned beside the record.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/http.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "run/keys.h"
#include "run/run_replays.h"

namespace engine {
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
    resetSharedState();
    LogCapture quiet;
    WorldConfig cfg;
    cfg.seed = seed;
    cfg.store = std::move(store);
    World world(std::move(cfg));
    Content content;
    std::vector<std::string> errors;
    EXPECT_TRUE(loadGameContent(world, content, defaultContentDir(), errors)) << (errors.empty() ? "" : errors[0]);
    auto driver = makeSimDriver("default");
    auto* recorder = world.system<ReplayRecorder>();
    Recorded out;
    if (!driver || !recorder) return out;
    world.setInputHook([&](World& w) { driver->beforeFrame(w); });
    world.registerScene("bare", [](World&) {});
    world.loadScene("bare");
    world.frame(1.0 / 60);
    long long frame = 0;
    for (int run = 0; run < runs; ++run) {
        if (beforeEachRun) beforeEachRun(world);
        const long long before = recorder->runsRecorded();
        if (run == 0) {
            world.loadScene("sc_Game");
            world.frame(1.0 / 60);
        }
        driver->beginRun(world, run);
        for (long long n = 0; n < maxFrames && !driver->runOver(world); ++n) {
            world.frame(dt(frame++));
            quiet.clear();
        }
        recorder->endRun();
        if (recorder->runsRecorded() > before) out.runs.push_back(recorder->replay());
    }
    return out;
}

double at144(long long) { return 1.0 / 144; }
// 60 Hz with a dropped frame now and then and a long stall (capped to a third of a second).
double droppedFrames(long long f) { return f % 53 == 0 ? 0.9 : f % 11 == 0 ? 1.0 / 20 : 1.0 / 60; }
double mixed(long long f) {
    static const double kCycle[] = {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.05, 1.0 / 90, 0.0, 1.0 / 75, 0.0123456789};
    return kCycle[f % 8];
}

void expectReproduced(const Replay& r, const std::string& what) {
    const replays::Verdict v = replays::verify(r, defaultContentDir());
    EXPECT_TRUE(v.reproduced()) << what << ": " << v.message;
    EXPECT_EQ(v.replayed.outcome, r.outcome) << what;
    EXPECT_EQ(v.replayed.worldHash, r.worldHash) << what;
    EXPECT_EQ(v.replayed.frameCount(), r.frameCount()) << what;
}

int64_t figure(const Replay& r, const std::string& name) {
    for (const auto& f : r.outcome)
        if (f.name == name) return f.value;
    ADD_FAILURE() << "no figure " << name;
    return 0;
}

struct Result {
    int status = -1;
    std::string out;
};

Result runCli(const std::string& args) {
    Result r;
    std::string cmd = std::string(VORSILT_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int st = pclose(pipe);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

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
    std::vector<std::string> errors;
    ASSERT_TRUE(loadGameContent(world, content, defaultContentDir(), errors));
    ReplayPlayer player(world, r);
    ReplayPace pace;
    auto second = [&] {
        int n = 0;
        for (int i = 0; i < 60; ++i) n += pace.advance(1.0 / 60, player);
        return n;
    };
    EXPECT_NEAR(second(), 144, 1);
    pace.faster();
    pace.faster();
    EXPECT_EQ(pace.speed(), 4);
    EXPECT_NEAR(second(), 4 * 144, 1);
    for (int i = 0; i < 5; ++i) pace.faster();
    EXPECT_EQ(pace.speed(), ReplayPace::kMaxSpeed);
    for (int i = 0; i < 9; ++i) pace.slower();
    EXPECT_EQ(pace.speed(), 1);
    pace.toggleHold();
    EXPECT_EQ(second(), 0) << "paused";
    pace.toggleHold();
    EXPECT_NEAR(pace.advance(5.0, player), ReplayPace::kMaxCatchUp * 144, 1) << "a five-second stall";
    while (!pace.over()) pace.advance(1.0 / 60, player);
    EXPECT_EQ(player.frame(), r.frameCount());
    const Replay& shown = player.finish();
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
        EXPECT_TRUE(rec.runs[i].ended) << i;
        seeds.insert(rec.runs[i].seed);
        expectReproduced(rec.runs[i], "run " + std::to_string(i));
    }
    EXPECT_EQ(seeds.size(), 3u) << "every run gets its own seed";
}

TEST(RunReplays, TamperedOrForeignReplaysAreNeverReportedReproduced) {
    const Recorded rec = play(5, [](long long) { return 1.0 / 60; }, 1, 60 * 25);
    ASSERT_EQ(rec.runs.size(), 1u);
    const Replay& good = rec.runs[0];
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        replays::Verdict::Kind kind;
        const char* says;
    } cases[] = {
        {"other content", [](Replay& r) { r.contentHash ^= 1; }, replays::Verdict::Refused, "other content"},
        {"another game version", [](Replay& r) { r.gameVersion = "0.0.1"; }, replays::Verdict::Refused, "game version"},
        {"a raised score", [](Replay& r) { r.outcome[0].value += 100; }, replays::Verdict::Differs, "score: recorded"},
        {"another seed", [](Replay& r) { r.seed ^= 0x5555; }, replays::Verdict::Differs, ""},
        {"a moved finger",
         [](Replay& r) {
             for (auto& e : r.reports) e.event.position.x *= 0.5f;
         },
         replays::Verdict::Differs, ""},
        {"frames left out", [](Replay& r) { r.steps.back().count = std::max<uint32_t>(1, r.steps.back().count / 2); },
         replays::Verdict::Differs, ""},
    };
    for (const Case& c : cases) {
        Replay bad = good;
        c.change(bad);
        const replays::Verdict v = replays::verify(bad, defaultContentDir());
        EXPECT_FALSE(v.reproduced()) << c.name;
        EXPECT_EQ(v.kind, c.kind) << c.name << ": " << v.message;
        EXPECT_NE(v.message.find(c.says), std::string::npos) << c.name << ": " << v.message;
    }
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
        std::fwrite(bytes.data(), 1, bytes.size() / 3, f);
        std::fclose(f);
    }
    struct Case {
        const char* file;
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
    fs::remove_all(dir);
}

TEST(RunReplays, TheDailyChallengeIsTheSameAllDayAndDifferentTheNext) {
    EXPECT_EQ(replays::dailySeed("2026-12-25"), replays::dailySeed("2026-12-25"));
    EXPECT_NE(replays::dailySeed("2026-12-25"), replays::dailySeed("2026-12-26"));
    EXPECT_NE(replays::dailySeed("2026-12-31"), replays::dailySeed("2027-01-01"));
    for (const char* d : {"2026-12-25", "2024-02-29", "2000-02-29", "1970-01-01"}) EXPECT_TRUE(replays::isDate(d)) << d;
    for (const char* d : {"2026-13-01", "2025-02-29", "1900-02-29", "2026-12-32", "2026-1-01", "26-12-25", "2026-12-25x",
                          "", "yyyy-mm-dd", "2026-04-31"})
        EXPECT_FALSE(replays::isDate(d)) << d;

    // Two players on the same day (their own seeds) get the same run, spawns, drops and all:
    // with the still finger, every figure of the run line agrees. The next day's differs.
    auto runLine = [](const char* date, int playerSeed) {
        Result r = runCli(std::string("sim --bot still --daily ") + date + " --seed " + std::to_string(playerSeed));
        EXPECT_EQ(r.status, 0) << r.out;
        const size_t at = r.out.find("\"frames\"");  // after the player's own seed
        return at == std::string::npos ? r.out : r.out.substr(at);
    };
    const std::string today = runLine("2026-12-25", 1);
    EXPECT_NE(today.find("\"daily\":\"2026-12-25\""), std::string::npos) << today;
    EXPECT_EQ(runLine("2026-12-25", 2), today);
    EXPECT_NE(runLine("2026-12-26", 1), today);
}

TEST(RunReplays, ADailyRunFliesTheDailyShipWithoutUpgradesAndKeepsTheDaysBest) {
    const fs::path dir = freshDir("daily");
    const std::string date = "2026-12-25";
    auto record = [&dir] {
        auto store = Store::openSqlite(dir.string());
        return store;
    };
    {
        auto s = record();
        s->setString(keys::shipskin, "Zeta");
        s->setInt(keys::ownership("Zeta"), 1);
        s->setInt(keys::powerUpOdds("Spinners"), 60);
        s->setInt(keys::upgradeLevel("Spinners"), 3);
    }
    std::vector<Replay> daily;
    for (uint64_t seed : {3u, 4u}) {
        const Recorded rec = play(seed, [](long long) { return 1.0 / 60; }, 1, 60 * 400, record(),
                                  [&date](World&) { replays::armDaily(date); });
        ASSERT_EQ(rec.runs.size(), 1u);
        daily.push_back(rec.runs[0]);
    }
    for (const Replay& r : daily) {
        EXPECT_EQ(r.daily, date);
        EXPECT_EQ(r.ship, replays::kDailyShip);
        EXPECT_EQ(r.seed, replays::dailySeed(date)) << "the same seed for every player and every session";
        for (const auto& e : r.record) EXPECT_EQ(e.key.find("PowerUpOdds"), std::string::npos) << e.key;
        expectReproduced(r, "daily");
    }
    auto s = record();
    EXPECT_EQ(s->getString(keys::shipskin), "Zeta") << "the player's ship comes back after the challenge";
    EXPECT_EQ(s->getInt(keys::powerUpOdds("Spinners")), 60);
    EXPECT_EQ(s->getInt(keys::upgradeLevel("Spinners")), 3);
    const int64_t best = std::max(figure(daily[0], "score"), figure(daily[1], "score"));
    EXPECT_EQ(s->getInt(replays::dailyBestKey(date)), best);
    const std::string file = s->getString(replays::dailyReplayKey(date));
    Replay kept;
    std::string error;
    ASSERT_TRUE(readReplayFile((dir / "replays" / file).string(), kept, error)) << error;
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
            r.addStep(1.0 / 60);
            r.ended = i != 4;  // run 4 was cut short: however high, it is no entry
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
        EXPECT_EQ(board.back().score, 53);
        EXPECT_EQ(store.getString(replays::dailyReplayKey("2026-12-24")), "run-000007.vrpl");
    }
    std::set<std::string> files;
    for (const auto& f : fs::directory_iterator(dir / "replays")) files.insert(f.path().filename().string());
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
        EXPECT_EQ(queued.size(), 59u);
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "run-000004.vrpl"), 0);
        ASSERT_TRUE(world.store().flush());
    }
    std::set<std::string> files;
    for (const auto& f : fs::directory_iterator(dir / "replays")) files.insert(f.path().filename().string());
    EXPECT_EQ(files.size(), 59u) << "a queued run's replay is never pruned";
    EXPECT_FALSE(files.count("run-000004.vrpl"));
    fs::remove_all(dir);
}

TEST(RunReplays, AShipAndUpgradesKeptAsideForADailyRunComeBackAfterACrash) {
    struct Case {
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
        EXPECT_FALSE(store.hasKey("daily.stash")) << c.stash;
        EXPECT_EQ(store.hasKey("daily.stash.damaged"), c.damagedKept) << c.stash;
    }
}
