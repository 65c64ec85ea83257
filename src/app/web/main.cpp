// The page's program: the game as `vorsilt play` starts it, on the browser's front end.
// The page's address may name the first scene (`?scene=sc_Menu`) and the seed (`?seed=7`).
// In a bench build (VORSILT_WEB_BENCH), `?bench=busy&bullets=N` plays the benchmarks' busy
// frame instead of the game (bench/web).
// `?server=URL` plays online with that game server (else the page's own, when one serves it);
// `?replay=1` shows the replay Watch handed over, then goes back to the game.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game.h"
#include "platform/art.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/replay_recorder.h"
#include "platform/services/local.h"
#include "platform/services/services.h"
#include "platform/services/online.h"
#include "platform/web/app.h"
#include "platform/web/http_fetch.h"
#include "platform/web/page.h"
#include "platform/web/store_web.h"
#include "replay_check.h"
#include "run/board_record.h"
#include "run/replay_files.h"

#ifdef VORSILT_WEB_BENCH
#include "busy_world.h"
#endif

namespace {

// Where pre.js mounts the browser's persistent folder, and where shared pictures wait
// for their download.
constexpr const char* kRecordDir = "/record";
constexpr const char* kPicturesDir = "/pictures";
constexpr const char* kContentDir = "/content";
constexpr const char* kBakedArt = "/baked/art.bin";  // tools/bake_art.cpp made it with the page

// The phone's own vibration (navigator.vibrate, where the browser has it); whether the game
// vibrates at all is its Vibration switch.
class WebVibration final : public engine::Vibration {
public:
    void vibrate() override { vorsilt_js_vibrate(40); }
};

// A value of the page's address query.
std::string query(const char* name, const std::string& fallback) {
    char* v = vorsilt_js_query(name);
    if (!v) return fallback;
    std::string s = v;
    std::free(v);
    return s;
}

// Lines the player's console should show as errors are the renderer's; the rest are the
// game's ordinary notes.
void toConsole(const std::string& line) {
    if (line.rfind("GL error", 0) == 0) emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "%s", line.c_str());
    else emscripten_log(EM_LOG_CONSOLE, "%s", line.c_str());
}

int fail(const std::string& why) {
    std::fprintf(stderr, "vorsilt: %s\n", why.c_str());
    EM_ASM({ if (Module.vorsiltFailed) Module.vorsiltFailed(UTF8ToString($0)); }, why.c_str());
    return 1;
}

// Says why the game did not start, in the console and on the page.
int startFailed(const vorsilt::StartedGame& game) {
    if (game.failure == vorsilt::StartedGame::Failure::Scene) return fail(game.errors.front());
    for (const auto& e : game.errors) engine::logLine(e);
    return fail("the game's content did not load");
}

#ifdef VORSILT_WEB_BENCH
// The benchmarks' busy frame at a fixed step, and the record's commit measured: no game.
int benchMain(engine::web::Page& page) {
    const long long bullets = std::strtoll(query("bullets", "1200").c_str(), nullptr, 10);
    if (bullets < 0 || bullets > 100000) return fail("bullets takes a number from 0 to 100000");
    engine::WorldConfig config;
    config.store = engine::web::openWebStore();
    auto* world = new engine::World(std::move(config));
    world->app().platform = "web";
    bench::buildBusyWorld(*world, static_cast<int>(bullets));
    auto* art = new engine::ArtLibrary();
    art->add(bench::dotArt());
    if (!page.start(*world, *art, {.fixedStep = 1.0 / 60, .bench = true})) return fail("the renderer did not start");
    return 0;
}
#endif

// Takes a string the page's script made.
std::string taken(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// The recorded run Watch handed over, in a world of its own with a record in memory (the
// replay brings the record the run started from), as `vorsilt play --replay` shows it.
int replayMain(engine::web::Page& page) {
    constexpr const char* kWatched = "/tmp/watch.vrpl";
    auto back = [] { vorsilt_js_leave_replay(); };
    auto* replay = new engine::Replay();
    std::string error;
    if (vorsilt_js_take_replay(kWatched) != 0 || !engine::readReplayFile(kWatched, *replay, error)) {
        engine::logLine("replay: nothing to show" + (error.empty() ? std::string() : ": " + error));
        back();
        return 0;
    }
    vorsilt::StartedGame game = vorsilt::startGame({.platform = "web", .contentDir = kContentDir});
    if (!game) return startFailed(game);
    engine::World* world = game.world.release();  // the page plays it on after main returns
    const std::string refused = vorsilt::replays::refusal(*replay, world->app().contentHash);
    if (!refused.empty() || !world->hasScene(replay->scene)) {
        engine::logLine("replay: it cannot be shown: " + (refused.empty() ? "no scene " + replay->scene : refused));
        back();
        return 0;
    }
    engine::logLine("replay: seed " + std::to_string(replay->seed) + ", " + replay->ship + "; a touch goes back");
    engine::FrontendOptions options{.bakedArt = {kBakedArt}};
    options.playback = [replay](engine::World& w) -> engine::ReplayPlayer& {
        return *new engine::ReplayPlayer(w, *replay);  // lives as long as the page
    };
    options.leave = back;
    if (!page.start(*world, engine::ArtLibrary::shared(), options)) return fail("the renderer did not start");
    return 0;
}

// The game server to play with: `?server=` as given, else the one serving this page; when
// none answered, the page's own origin if this record already plays there (the runs then
// queue while the network is away). Empty: the game plays offline, as it always has.
std::string onlineServer(const engine::Store& store) {
    const std::string asked = query("server", "");
    std::string server, why;
    if (!asked.empty()) {
        if (engine::NetworkGameService::validServerAddress(asked, &server, &why)) return server;
        engine::logLine("online: ?server=" + asked + " is not used: " + why);
        return {};
    }
    server = taken(vorsilt_js_server());
    if (!server.empty()) return server;
    const std::string origin = taken(vorsilt_js_origin());
    const std::string players = store.getString(engine::onlinekeys::players);
    return !origin.empty() && players.find("\"" + origin + "\"") != std::string::npos ? origin : std::string();
}

// The desktop's services, opening pictures and addresses through the page (launch_web.cpp).
void installServices(engine::World& world) {
    engine::installLocalServices(world, {kRecordDir, kPicturesDir});
    world.services().setVibration(std::make_unique<WebVibration>());
    // Watch reloads the page to show the replay in a world of its own; no check runs in the
    // page, so new entries are checked as the next start begins.
    vorsilt::replays::setViewer(world, {.watch = [](const std::string& path, std::string& why) {
        if (vorsilt_js_watch(path.c_str()) == 0) return true;
        why = "the replay could not be handed to the page";
        return false;
    }});
    if (const std::string server = onlineServer(world.store()); !server.empty()) {
        engine::OnlineOptions online;
        online.server = server;
        online.profileDir = kRecordDir;
        online.replayDir = vorsilt::replays::folder(world.store());
        online.watchDir = "/tmp/watch";
        engine::installOnlineGameService(
            world, std::make_unique<engine::web::FetchTransport>(world.services().callbacks(), server),
            std::move(online));
    }
}

}  // namespace

int main() {
    engine::setLogSink(toConsole);
    const std::string scene = query("scene", vorsilt::kFirstScene);
    const long long seed = std::strtoll(query("seed", "1").c_str(), nullptr, 10);

    // Leaked on purpose: main returns and the page runs on, frame after frame.
    auto* page = new engine::web::Page();
    std::string error;
    if (!page->open(&error)) return fail(error);
#ifdef VORSILT_WEB_BENCH
    if (query("bench", "") == "busy") return benchMain(*page);
#endif
    if (query("replay", "") == "1") return replayMain(*page);

    vorsilt::StartOptions start{.platform = "web", .contentDir = kContentDir, .scene = scene, .checkBoard = true,
                                .musicLater = true};  // the music is made after the first frame, a track a frame
    start.world.seed = static_cast<uint64_t>(seed);
    // Replays go into the page's persistent folder; unchecked board entries are checked
    // before the game's world plays (the browser has no second process to do it).
    start.world.store = engine::web::openWebStore();
    if (start.world.store->persistent()) start.world.store->setDirectory(kRecordDir);
    start.services = installServices;
    vorsilt::StartedGame game = vorsilt::startGame(std::move(start));
    if (!game) return startFailed(game);
    engine::World* world = game.world.release();  // the page plays it on after main returns

    if (!page->start(*world, engine::ArtLibrary::shared(), {.scene = scene, .bakedArt = {kBakedArt}}))
        return fail("the renderer did not start");
    return 0;
}
