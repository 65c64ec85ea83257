// The simulator's players on the shipped content: the dodging bot plays whole seeded runs
// the same way twice, keeps its finger down, outlives the still finger, and the run lines
// say what was killed and what killed the ship; the command line picks ships and players.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "desktop/virtual_display.h"
#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/loss_conditions.h"
#include "run/keys.h"
#include "run/ship_movement.h"
#include "run/sim_driver.h"
#include "run/stats.h"
#include "support/json_output.h"
#include "support/process.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Played {
    nlohmann::ordered_json line;
    int fingerLifts = 0;      // frames of a run in which no finger touched
    int pausedFrames = 0;     // frames of a run with the pause panel up
};

// One run the way `vorsilt sim` plays it: straight into the run scene, at most `seconds`.
Played playOneRun(const std::string& bot, uint64_t seed, double seconds = 120) {
    testsupport::SimWorld sim(seed, bot);
    Played p;
    if (!sim.ready()) return p;
    World& world = sim.world;
    auto& driver = sim.driver;
    bool fingerWasDown = false;
    int tapFrames = 0;
    sim.runner.setFrameCallback([&](World& w, long long) {
        sim.quiet.clear();
        // What the previous frame saw: once down, the finger stays until the ship is lost.
        // The finger's first touch taps the how-to-play panel away (that lift is no pause).
        if (w.find("HowToPlay")) tapFrames = 2;
        if (tapFrames > 0) {
            --tapFrames;
            fingerWasDown = false;
        } else if (w.scene().name() == "sc_Game" && !LossConditions::hasLost) {
            const bool down = w.input().touchCount() > 0 && w.input().getTouch(0).phase != TouchPhase::Ended &&
                              w.input().getTouch(0).phase != TouchPhase::Canceled;
            if (fingerWasDown && !down) ++p.fingerLifts;
            fingerWasDown = fingerWasDown || down;
            if (w.find("PausePanel")) ++p.pausedFrames;
        }
        driver->beforeFrame(w);
    });
    sim.openRunScene();
    driver->beginRun(world, 0);
    p.line["frames"] = sim.playUntilOver(static_cast<long long>(seconds / kFrame), kFrame);
    driver->describeRun(world, p.line);
    return p;
}

using Result = testsupport::Exit;
Result runBinary(const std::string& args) { return testsupport::game(args); }

}  // namespace

TEST(Bot, ASeededRunIsPlayedTheSameWayTwiceWithTheFingerDownThroughout) {
    const Played a = playOneRun("default", 11);
    const Played b = playOneRun("default", 11);
    EXPECT_EQ(a.line.dump(), b.line.dump());
    EXPECT_EQ(a.line["gameOverCalls"], 1) << a.line.dump();
    EXPECT_EQ(a.fingerLifts, 0);
    EXPECT_EQ(a.pausedFrames, 0) << "lifting the finger pauses; the bot must never do it mid-run";
    EXPECT_NE(a.line.dump(), playOneRun("default", 12).line.dump()) << "the seed must matter";
}

TEST(Bot, DodgingOutlivesAndOutshootsTheStillFingerOnTheSameSeeds) {
    double bot = 0, still = 0;
    int botKills = 0, stillKills = 0;
    for (uint64_t seed : {1, 2, 3}) {
        const Played dodge = playOneRun("default", seed);
        const Played hold = playOneRun("still", seed);
        bot += dodge.line["frames"].get<double>();
        still += hold.line["frames"].get<double>();
        botKills += dodge.line["enemiesDestroyed"].get<int>();
        stillKills += hold.line["enemiesDestroyed"].get<int>();
        EXPECT_EQ(hold.fingerLifts, 0);
    }
    EXPECT_GT(bot, 1.5 * still) << "bot " << bot / 60 << " s, still finger " << still / 60 << " s over three seeds";
    // It plays the game too: it shoots down far more than what flies into a still gun.
    EXPECT_GT(botKills, 2 * stillKills) << "bot " << botKills << " kills in " << bot / 60 << " s, still finger "
                                        << stillKills << " in " << still / 60 << " s";
}

// `vorsilt play --bot`: the bot plays from inside the window's input hook, so it must never
// run a frame itself. From every scene it gets into a run, and after the run the next one.
TEST(Bot, PlaysRunAfterRunFromTheInputHookFromEveryScene) {
    for (const char* scene : {kFirstScene, "sc_Menu", "sc_Game"}) {
        SCOPED_TRACE(scene);
        resetSharedState();
        LogCapture quiet;
        World world;
        Content content;
        ASSERT_TRUE(loadShippedGame(world, content));
        ASSERT_TRUE(world.hasScene(scene));
        auto driver = makeSimDriver("still");
        ASSERT_NE(driver, nullptr);
        world.loadScene(scene);
        world.frame(0);
        int nestedFrames = 0;
        world.setInputHook([&](World& w) {
            const auto before = w.time().frameCount;
            driver->playFrame(w);
            nestedFrames += static_cast<int>(w.time().frameCount - before);
        });
        bool played = false;
        for (int i = 0; i < 60 * 600 && driver->runsStarted() < 2; ++i) {
            world.frame(kFrame);
            played = played || (world.scene().name() == "sc_Game" && !LossConditions::hasLost);
            quiet.clear();
        }
        EXPECT_EQ(nestedFrames, 0);
        EXPECT_TRUE(played);
        EXPECT_EQ(driver->runsStarted(), 2) << "the first run never ended";
        for (int i = 0; i < 60 * 30 && world.scene().name() != "sc_Game"; ++i) world.frame(kFrame);
        EXPECT_EQ(world.scene().name(), "sc_Game") << "the second run never started";
    }
}

// The same through the command itself, in a virtual display: from the intro it opens on,
// and from each scene `--scene` names, `play --bot` plays and quits cleanly.
TEST(Bot, PlayWithTheBotRunsInTheWindowFromEveryScene) {
#ifndef VORSILT_HAVE_DESKTOP
    GTEST_SKIP() << "this build has no desktop window";
#else
    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("vorsilt-play-bot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One display for every case; each prints its exit status on a line of its own.
    const char* const kScenes[] = {"", "--scene sc_Menu", "--scene sc_Game"};
    std::string script;
    for (const char* scene : kScenes)
        script += std::string(VORSILT_BINARY) + " play --bot " + scene + " --frames 60 --record-dir " + dir.string() +
                  " > /dev/null 2>&1; echo \"[" + scene + "] $?\"; ";
    std::ofstream(dir / "cases.sh") << script;
    Result r = testsupport::shell(inVirtualDisplay() + "sh " + (dir / "cases.sh").string());
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* scene : kScenes)
        EXPECT_NE(r.out.find(std::string("[") + scene + "] 0"), std::string::npos) << "play --bot " << scene << "\n"
                                                                                     << r.out;
    fs::remove_all(dir);
#endif
}

TEST(Bot, TheRunLineCountsKillsByKindAndNamesWhatHitTheShipLast) {
    const Played p = playOneRun("default", 5);
    const auto& line = p.line;
    ASSERT_TRUE(line.contains("kills")) << line.dump();
    ASSERT_TRUE(line["kills"].is_object());
    EXPECT_EQ(line["kills"].size(), 16u) << line["kills"].dump();
    int total = 0;
    for (const auto& [kind, count] : line["kills"].items()) {
        EXPECT_EQ(kind.find("Clone"), std::string::npos) << kind;
        EXPECT_GE(count.get<int>(), 0) << kind;
        total += count.get<int>();
    }
    EXPECT_EQ(total, line["enemiesDestroyed"].get<int>()) << line.dump();
    ASSERT_EQ(line["gameOverCalls"], 1) << line.dump();
    const auto& cause = line["causeOfDeath"];
    ASSERT_TRUE(cause.is_object()) << line.dump();
    const std::string tag = cause["tag"];
    EXPECT_TRUE(tag == "Enemy" || tag == "EnemyBullets") << tag;
    EXPECT_FALSE(cause["name"].get<std::string>().empty());
    EXPECT_NE(cause["path"].get<std::string>().find(cause["name"].get<std::string>()), std::string::npos);

    // A run cut short before any hit names nothing.
    const Played cut = playOneRun("default", 5, 4);
    EXPECT_TRUE(cut.line["causeOfDeath"].is_null()) << cut.line.dump();
}

TEST(Bot, TheCommandLineChoosesTheShipAsTheWorkshopWouldAndRejectsUnknownNames) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "vorsilt-bot-ship";
    fs::remove_all(dir);
    Result sim = runBinary("sim --runs 1 --seed 2 --max-seconds 20 --ship Omicron --record-dir " + dir.string());
    ASSERT_EQ(sim.status, 0) << sim.out;
    const std::vector<nlohmann::json> lines = testsupport::jsonLines(sim.out);
    ASSERT_EQ(lines.size(), 1u) << sim.out;
    EXPECT_EQ(lines[0]["ship"], "Omicron") << sim.out;
    const testsupport::ShownRecord rec = testsupport::showRecord(dir.string());
    ASSERT_EQ(rec.exit.status, 0) << rec.exit.out;
    EXPECT_EQ(rec.entry("shipskin"), (nlohmann::json{{"key", "shipskin"}, {"type", "string"}, {"value", "Omicron"}}))
        << rec.exit.out;
    EXPECT_EQ(rec.entry("Omicron"), (nlohmann::json{{"key", "Omicron"}, {"type", "int"}, {"value", 1}})) << rec.exit.out;
    fs::remove_all(dir);

    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"sim --runs 1 --ship Gamma", "'Gamma' is not one of the seven ships"},
                          Case{"sim --runs 1 --ship alpha", "'alpha' is not one of the seven ships"},
                          Case{"sim --runs 1 --bot wanderer", "no simulated player 'wanderer' (known: default, dodge, still, lifts)"}}) {
        Result bad = runBinary(c.args);
        EXPECT_EQ(bad.status, 2) << c.args << "\n" << bad.out;
        EXPECT_NE(bad.out.find(c.says), std::string::npos) << c.args << "\n" << bad.out;
        EXPECT_EQ(bad.out.find("\"run\":"), std::string::npos) << c.args << ": nothing may be played";
    }
}

// The run scene with its spawner gone and the bot in control of the ship: a quiet field
// for one thing at a time.
struct QuietRun : testsupport::SimWorld {
    Object* ship = nullptr;

    explicit QuietRun(uint64_t seed) : SimWorld(seed) {
        if (!ready()) return;
        useBot();
        openRunScene();
        driver->beginRun(world, 0);
        if (Object* spawner = world.find("Spawner")) world.destroy(*spawner);
        for (int i = 0; i < 600; ++i) {
            world.frame(kFrame);
            Object* s = world.findWithTag("Player");
            auto* movement = s ? s->getComponent<ShipMovement>() : nullptr;
            if (movement && movement->startMovementFinished) {
                ship = s;
                break;
            }
        }
    }
    void frames(int n) {
        for (int i = 0; i < n && !LossConditions::hasLost; ++i) world.frame(kFrame);
    }
};

TEST(Bot, LinesUpUnderAnEnemyAboveIt) {
    for (float x : {-2.5f, 2.5f}) {
        QuietRun run(31);
        ASSERT_NE(run.ship, nullptr);
        const Object* tpl = run.world.findTemplate("Spinners");
        ASSERT_NE(tpl, nullptr);
        Object& enemy = run.world.instantiate(*tpl, Vec3{x, 5, 0});
        Handle<Object> alive(&enemy);
        const int killsBefore = Stats::enemiesDestroyed;
        run.frames(60);
        ASSERT_FALSE(LossConditions::hasLost);
        EXPECT_TRUE(Stats::enemiesDestroyed > killsBefore || std::fabs(run.ship->position().x - x) < 0.8f)
            << "enemy at x " << x << ", ship at x " << run.ship->position().x;
        run.frames(240);
        EXPECT_GT(Stats::enemiesDestroyed, killsBefore) << "enemy at x " << x;
    }
}

// With no enemies about, a power-up left high up the screen is fetched, a diamond that far
// is not worth the trip, a diamond close by is picked up.
TEST(Bot, FetchesPowerUpsFromHighUpButOnlyNearbyDiamonds) {
    struct Case {
        const char* what;
        const char* templateName;
        Vec2 offset;  // from the ship
        bool taken;
    };
    for (const Case& c : {Case{"power-up far above", "ShieldPowerUp", {2.5f, 8.5f}, true},
                          Case{"diamond far above", "Diamond", {2.5f, 8.5f}, false},
                          Case{"diamond close by", "Diamond", {1.2f, 1.5f}, true}}) {
        QuietRun run(21);
        ASSERT_NE(run.ship, nullptr) << c.what;
        const Object* tpl = run.world.findTemplate(c.templateName);
        ASSERT_NE(tpl, nullptr) << c.templateName;
        const Vec3 at = run.ship->position();
        run.world.instantiate(*tpl, Vec3{at.x + c.offset.x, std::min(at.y + c.offset.y, 6.5f), 0});
        const int powerUpsBefore = Stats::powerUpsCollected;
        const int currencyBefore = run.world.store().getInt(keys::currency);
        run.frames(150);
        ASSERT_FALSE(LossConditions::hasLost) << c.what << ": nothing is there to end the run";
        const int taken =
            Stats::powerUpsCollected - powerUpsBefore + run.world.store().getInt(keys::currency) - currencyBefore;
        EXPECT_EQ(taken, c.taken ? 1 : 0) << c.what;
    }
}
