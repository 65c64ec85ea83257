#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "game.h"
#include "platform/content.h"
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
#include "run/keys.h"
#include "run/daily_challenge.h"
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
bool reportOnline(engine::World& world) {
    engine::NetworkGameService* online = world.services().gameService().online();
    if (!online) return true;
    world.setInputHook(nullptr);  // the simulated player plays no more runs meanwhile
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world.frame(1.0 / 60);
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

}  // namespace

int sim(const Args& a) {
    long long runs = 1, seed = 1;
    double maxSeconds = 900;
    std::string error;
    if (!intOption(a, "--runs", 1, 1000000, runs, error) ||
        !intOption(a, "--seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), seed,
                   error) ||
        !numberOption(a, "--max-seconds", 0.001, 1e9, maxSeconds, error))
        return badUsage("sim", error);
    long long upgrades = -1;
    if (a.has("--upgrades") && !intOption(a, "--upgrades", 0, ShopItemUpgrade::kMaxLevel, upgrades, error))
        return badUsage("sim", error);
    const std::string ship = a.get("--ship");
    if (a.has("--ship") && !PlayerShipManager::isShip(ship)) {
        std::fprintf(stderr, "vorsilt sim: --ship '%s' is not one of the seven ships "
                             "(Alpha, Beta, Zeta, Omicron, Iota, Mu, Rho)\n", ship.c_str());
        return 2;
    }
    const std::string daily = a.get("--daily");
    if (a.has("--daily") && !replays::isDate(daily)) {
        std::fprintf(stderr, "vorsilt sim: --daily takes a date written YYYY-MM-DD, not '%s'\n", daily.c_str());
        return 2;
    }
    if (a.has("--daily") && a.has("--ship")) {
        std::fprintf(stderr, "vorsilt sim: the daily challenge is flown in %s; --ship cannot change it\n",
                     replays::kDailyShip);
        return 2;
    }
    std::string scene = a.get("--scene", "sc_Game");
    engine::WorldConfig config;
    config.seed = static_cast<uint64_t>(seed);
    if (a.has("--record-dir")) {
        config.store = engine::Store::openSqlite(a.get("--record-dir"));
        // Runs that could not be kept are not worth playing: say so before any starts.
        if (config.store->heldElsewhere()) {
            std::fprintf(stderr, "vorsilt sim: %s; nothing was played (run it again once the other copy has closed)\n",
                         config.store->whyNotKept().c_str());
            return 1;
        }
    }
    engine::World world(std::move(config));
    world.app().platform = "headless";
    engine::Content content;
    std::vector<std::string> errors;
    if (!loadGameContent(world, content, a.get("--content", defaultContentDir()), errors)) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    // As the Settings switch would: kept in the record, so the runs' replays carry it.
    if (a.has("--reduce-flashing")) ComfortSettings::setReduceFlashing(world.store(), true);
    if (!world.hasScene(scene)) {
        std::fprintf(stderr, "vorsilt sim: no scene '%s'\n", scene.c_str());
        return 1;
    }
    if (a.has("--server")) {
#ifdef VORSILT_HAVE_DESKTOP
        std::string server, why;
        if (!engine::NetworkGameService::validServerAddress(a.get("--server"), &server, &why))
            return badUsage("sim", "--server " + a.get("--server") + ": " + why);
        if (!a.has("--record-dir")) return badUsage("sim", "--server sends the runs' replays: it needs --record-dir");
        engine::OnlineOptions online;
        online.server = server;
        online.profileDir = a.get("--record-dir");
        online.replayDir = replays::folder(world.store());
        engine::installOnlineGameService(
            world, std::make_unique<engine::desktop::HttpClientTransport>(world.services().callbacks(), server),
            std::move(online));
        world.services().gameService().initialize();
#else
        std::fprintf(stderr, "vorsilt sim: this build has no network client for --server\n");
        return 1;
#endif
    }
    // The game's own log lines would drown the run lines; keep them unless asked.
    std::unique_ptr<engine::LogCapture> quiet;
    if (!a.has("--verbose")) quiet = std::make_unique<engine::LogCapture>();

    const std::string botName = a.get("--bot", "default");
    auto driver = makeSimDriver(botName);
    if (!driver) {
        if (simDriverNames().empty()) {
            std::fprintf(stderr, "vorsilt sim: this build has no simulated player\n");
            return 1;
        }
        std::string known;
        for (const auto& n : simDriverNames()) known += (known.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "vorsilt sim: no simulated player '%s' (known: %s)\n", botName.c_str(), known.c_str());
        return 2;
    }
    // Every drop-odds upgrade at one level, as buying them in the workshop leaves the record.
    if (upgrades >= 0) {
        if (!daily.empty()) {
            std::fprintf(stderr, "vorsilt sim: the daily challenge is flown without upgrades; --upgrades cannot change it\n");
            return 2;
        }
        for (const std::string& kind : PowerUpManager::oddsKinds()) {
            world.store().setInt(keys::upgradeLevel(kind), static_cast<int>(upgrades));
            world.store().setInt(keys::powerUpOdds(kind),
                                 static_cast<int>(upgrades) * (PowerUpManager::getMaxOdds(kind) / ShopItemUpgrade::kMaxLevel));
        }
    }
    // The chosen ship, as the workshop leaves the record after buying and selecting it.
    if (!ship.empty()) {
        world.store().setString(keys::shipskin, ship);
        world.store().setInt(keys::ownership(ship), 1);
    }
    world.setInputHook([&driver](engine::World& w) { driver->beforeFrame(w); });
    const double dt = 1.0 / 60.0;
    if (!daily.empty()) replays::armDaily(world, daily);
    world.loadScene(scene);
    world.frame(dt);
    std::string lastReplayError;
    long long replaysLost = 0;
    for (long long run = 0; run < runs; ++run) {
        // A run that starts from the menu plays the challenge; so does the first when the
        // simulator opens on the run's scene.
        if (!daily.empty() && world.scene().name() != names::sc_Game) replays::armDaily(world, daily);
        driver->beginRun(world, static_cast<int>(run));
        long long frames = 0;
        const long long limit = static_cast<long long>(maxSeconds / dt);
        while (frames < limit && !driver->runOver(world)) {
            world.frame(dt);
            ++frames;
            if (quiet && quiet->lines().size() > 10000) quiet->clear();
        }
        nlohmann::ordered_json line;
        line["run"] = run;
        line["seed"] = seed;
        line["frames"] = frames;
        line["simSeconds"] = static_cast<double>(frames) * dt;
        line["timedOut"] = frames >= limit;
        if (!daily.empty()) line["daily"] = daily;
        driver->describeRun(world, line);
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
    // Whatever the runs earned must reach the record; a record that cannot be saved fails the command.
    engine::Store& store = world.store();
    // A run still going is cut short here, as a closed window would; then the runs that
    // made the board are checked, now that none is playing.
    if (auto* recorder = world.system<engine::ReplayRecorder>()) recorder->endRun();
    replays::checkBoard(store, a.get("--content", defaultContentDir()));
    const bool online = reportOnline(world);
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

}  // namespace vorsilt::cli
