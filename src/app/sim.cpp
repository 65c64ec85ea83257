#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "game.h"
#include "platform/headless/runner.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/store.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_upgrade.h"
#include "replay_check.h"
#include "run/daily_challenge.h"
#include "run/keys.h"
#include "run/replay_files.h"
#include "run/sim_driver.h"
#include "run/tags.h"
#include "ui/comfort_settings.h"

#ifdef VORSILT_HAVE_DESKTOP
#include "platform/desktop/http_client.h"
#endif

namespace vorsilt::cli {

namespace {

// `sim --server`: once the runs are over, the queue is sent (for at most a minute of real
// time) and one line says how it went and where the player ranks on everyone's board.
bool reportOnline(engine::HeadlessRunner& runner) {
    engine::World& world = runner.world();
    engine::NetworkGameService* online = world.services().gameService().online();
    if (!online) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            runner.run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    const bool sent = waitFor([&] { return online->isInitialized() && engine::submissions::queuedFiles(world.store()).empty(); });
    bool answered = false;
    engine::NetworkGameService::Board board;
    online->fetchBoard(engine::NetworkGameService::everyoneBoard(), true, 10, [&](const engine::NetworkGameService::Board& b) {
        board = b;
        answered = true;
    });
    waitFor([&] { return answered; });
    nlohmann::ordered_json line;
    line["server"] = online->server();
    line["player"] = online->playerId();
    int accepted = 0;
    nlohmann::ordered_json refused = nlohmann::ordered_json::array();
    for (const auto& it : engine::submissions::items(world.store())) {
        if (it.state == engine::submissions::Item::Accepted) ++accepted;
        if (it.state == engine::submissions::Item::Refused) refused.push_back({{"file", it.file}, {"reason", it.reason}});
    }
    line["accepted"] = accepted;
    line["refused"] = refused;
    line["queued"] = engine::submissions::queuedFiles(world.store()).size();
    for (const auto& r : board.rows)
        if (r.me) line["rank"] = r.rank;
    if (!board.ok) line["boardError"] = board.error;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    return sent;
}

// What a `sim` command asked for, read and checked before anything plays.
struct SimOptions {
    long long runs = 1, seed = 1, upgrades = -1;
    double maxSeconds = 900;
    std::string ship, daily, scene, contentDir, recordDir, server, botName;
    bool keepRecord = false;  // --record-dir: the runs are kept in that folder's record
    bool reduceFlashing = false, verbose = false;
};

// The command's options; an exit code when they cannot be played as given.
std::optional<int> readOptions(const Args& a, SimOptions& o) {
    std::string error;
    if (!intOption(a, "--runs", 1, 1000000, o.runs, error) ||
        !intOption(a, "--seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), o.seed,
                   error) ||
        !numberOption(a, "--max-seconds", 0.001, 1e9, o.maxSeconds, error))
        return badUsage("sim", error);
    if (a.has("--upgrades") && !intOption(a, "--upgrades", 0, ShopItemUpgrade::kMaxLevel, o.upgrades, error))
        return badUsage("sim", error);
    o.ship = a.get("--ship");
    if (a.has("--ship") && !PlayerShipManager::isShip(o.ship)) {
        std::fprintf(stderr, "vorsilt sim: --ship '%s' is not one of the seven ships "
                             "(Alpha, Beta, Zeta, Omicron, Iota, Mu, Rho)\n", o.ship.c_str());
        return 2;
    }
    o.daily = a.get("--daily");
    if (a.has("--daily") && !replays::isDate(o.daily)) {
        std::fprintf(stderr, "vorsilt sim: --daily takes a date written YYYY-MM-DD, not '%s'\n", o.daily.c_str());
        return 2;
    }
    if (a.has("--daily") && a.has("--ship")) {
        std::fprintf(stderr, "vorsilt sim: the daily challenge is flown in %s; --ship cannot change it\n",
                     replays::kDailyShip);
        return 2;
    }
    if (o.upgrades >= 0 && !o.daily.empty()) {
        std::fprintf(stderr, "vorsilt sim: the daily challenge is flown without upgrades; --upgrades cannot change it\n");
        return 2;
    }
    o.keepRecord = a.has("--record-dir");
    o.recordDir = a.get("--record-dir");
    if (a.has("--server")) {
#ifdef VORSILT_HAVE_DESKTOP
        std::string why;
        if (!engine::NetworkGameService::validServerAddress(a.get("--server"), &o.server, &why))
            return badUsage("sim", "--server " + a.get("--server") + ": " + why);
        if (!a.has("--record-dir")) return badUsage("sim", "--server sends the runs' replays: it needs --record-dir");
#else
        std::fprintf(stderr, "vorsilt sim: this build has no network client for --server\n");
        return 1;
#endif
    }
    o.scene = a.get("--scene", "sc_Game");
    o.contentDir = a.get("--content", defaultContentDir());
    o.botName = a.get("--bot", "default");
    o.reduceFlashing = a.has("--reduce-flashing");
    o.verbose = a.has("--verbose");
    return std::nullopt;
}

// The world the runs are played in: with --record-dir, that folder's record (one another
// copy holds is refused: runs that could not be kept are not worth playing), else one in
// memory; the online service with --server.
std::optional<int> startSession(const SimOptions& o, StartedGame& game) {
    StartOptions start;
    start.world.seed = static_cast<uint64_t>(o.seed);
    if (o.keepRecord) {
        start.world.store = engine::Store::openSqlite(o.recordDir);
        if (start.world.store->heldElsewhere()) {
            std::fprintf(stderr, "vorsilt sim: %s; nothing was played (run it again once the other copy has closed)\n",
                         start.world.store->whyNotKept().c_str());
            return 1;
        }
    }
    start.contentDir = o.contentDir;
    start.scene = o.scene;
    start.reduceFlashing = o.reduceFlashing;
#ifdef VORSILT_HAVE_DESKTOP
    if (!o.server.empty())
        start.services = [&o](engine::World& world) {
            engine::OnlineOptions online;
            online.server = o.server;
            online.profileDir = o.recordDir;
            online.replayDir = replays::folder(world.store());
            engine::installOnlineGameService(
                world, std::make_unique<engine::desktop::HttpClientTransport>(world.services().callbacks(), o.server),
                std::move(online));
            world.services().gameService().initialize();
        };
#endif
    game = startGame(std::move(start));
    if (game) return std::nullopt;
    return startFailed("sim", game);
}

// The simulated player the command names; null after saying why there is none.
std::unique_ptr<SimDriver> findDriver(const std::string& botName, int& code) {
    auto driver = makeSimDriver(botName);
    if (driver) return driver;
    if (simDriverNames().empty()) {
        std::fprintf(stderr, "vorsilt sim: this build has no simulated player\n");
        code = 1;
        return nullptr;
    }
    std::string known;
    for (const auto& n : simDriverNames()) known += (known.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "vorsilt sim: no simulated player '%s' (known: %s)\n", botName.c_str(), known.c_str());
    code = 2;
    return nullptr;
}

// The record as the workshop would leave it: every drop-odds upgrade at one level, and the
// chosen ship bought and selected.
void outfit(engine::Store& store, const SimOptions& o) {
    if (o.upgrades >= 0)
        for (const std::string& kind : PowerUpManager::oddsKinds()) {
            store.setInt(keys::upgradeLevel(kind), static_cast<int>(o.upgrades));
            store.setInt(keys::powerUpOdds(kind),
                         static_cast<int>(o.upgrades) * (PowerUpManager::getMaxOdds(kind) / ShopItemUpgrade::kMaxLevel));
        }
    if (!o.ship.empty()) {
        store.setString(keys::shipskin, o.ship);
        store.setInt(keys::ownership(o.ship), 1);
    }
}

// Plays the runs, one JSON line each on stdout; returns how many replays could not be saved.
long long playRuns(engine::HeadlessRunner& runner, SimDriver& driver, const SimOptions& o) {
    engine::World& world = runner.world();
    const double dt = 1.0 / 60.0;
    if (!o.daily.empty()) replays::armDaily(world, o.daily);
    world.loadScene(o.scene);
    runner.run(1, dt);
    std::string lastReplayError;
    long long replaysLost = 0;
    const long long limit = static_cast<long long>(o.maxSeconds / dt);
    for (long long run = 0; run < o.runs; ++run) {
        // A run that starts from the menu plays the challenge; so does the first when the
        // simulator opens on the run's scene.
        if (!o.daily.empty() && world.scene().name() != names::sc_Game) replays::armDaily(world, o.daily);
        driver.beginRun(world, static_cast<int>(run));
        const long long frames = runner.runUntil([&] { return driver.runOver(world); }, limit, dt);
        nlohmann::ordered_json line;
        line["run"] = run;
        line["seed"] = o.seed;
        line["frames"] = frames;
        line["simSeconds"] = static_cast<double>(frames) * dt;
        line["timedOut"] = frames >= limit;
        if (!o.daily.empty()) line["daily"] = o.daily;
        driver.describeRun(world, line);
        // The log is quiet here, so a replay that could not be written is said on its own.
        const std::string& replayError = world.store().fileError();
        if (!replayError.empty() && replayError != lastReplayError) {
            std::fprintf(stderr, "vorsilt sim: run %lld: its replay could not be saved (%s)\n", run, replayError.c_str());
            ++replaysLost;
        }
        lastReplayError = replayError;
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        std::fflush(stdout);
    }
    return replaysLost;
}

// After the runs: the board checked, the queue sent, the record saved. Whatever the runs
// earned must reach the record; a record that cannot be saved fails the command.
int finish(engine::HeadlessRunner& runner, const SimOptions& o, long long replaysLost) {
    engine::World& world = runner.world();
    engine::Store& store = world.store();
    // A run still going is cut short here, as a closed window would; then the runs that
    // made the board are checked, now that none is playing.
    if (auto* recorder = world.system<engine::ReplayRecorder>()) recorder->endRun();
    replays::checkBoard(store, o.contentDir);
    runner.setFrameCallback(nullptr);  // the simulated player plays no more runs meanwhile
    const bool online = reportOnline(runner);
    if (!store.flush()) {
        std::fprintf(stderr, "vorsilt sim: the record could not be saved (%s); this session's progress is lost\n",
                     store.lastError().c_str());
        return 1;
    }
    if (replaysLost > 0) {
        std::fprintf(stderr, "vorsilt sim: %lld replay(s) could not be saved; those runs are on the board without one\n",
                     replaysLost);
        return 1;
    }
    if (!store.whyNotKept().empty()) {
        std::fprintf(stderr, "vorsilt sim: the record could not be used (%s); this session's progress is lost\n",
                     store.whyNotKept().c_str());
        return 1;
    }
    if (!online) {
        std::fprintf(stderr, "vorsilt sim: the server did not take every run in time; they stay queued in the record\n");
        return 3;
    }
    return 0;
}

}  // namespace

int sim(const Args& a) {
    SimOptions o;
    if (const auto code = readOptions(a, o)) return *code;
    StartedGame game;
    if (const auto code = startSession(o, game)) return *code;
    engine::World& world = *game.world;
    // The game's own log lines would drown the run lines; keep them unless asked.
    std::unique_ptr<engine::LogCapture> quiet;
    if (!o.verbose) quiet = std::make_unique<engine::LogCapture>();
    int code = 0;
    auto driver = findDriver(o.botName, code);
    if (!driver) return code;
    outfit(world.store(), o);
    engine::HeadlessRunner runner(world);
    runner.setFrameCallback([&driver, &quiet](engine::World& w, long long) {
        if (quiet && quiet->lines().size() > 10000) quiet->clear();
        driver->beforeFrame(w);
    });
    const long long replaysLost = playRuns(runner, *driver, o);
    return finish(runner, o, replaysLost);
}

}  // namespace vorsilt::cli
