// The page's program: the game as `vorsilt play` starts it, on the browser's front end.
// The page's address may name the first scene (`?scene=sc_Menu`) and the seed (`?seed=7`).
// `?bench=busy&bullets=N` plays the benchmarks' busy frame instead of the game (bench/web).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "busy_world.h"
#include "game.h"
#include "platform/art.h"
#include "platform/audio_source.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/local.h"
#include "platform/services/services.h"
#include "platform/web/app.h"
#include "platform/web/page.h"
#include "platform/web/store_web.h"
#include "run/run_replays.h"

namespace {

// Where pre.js mounts the browser's persistent folder, and where shared pictures wait
// for their download.
constexpr const char* kRecordDir = "/record";
constexpr const char* kPicturesDir = "/pictures";
constexpr const char* kContentDir = "/content";
constexpr const char* kBakedArt = "/baked/art.bin";  // web/bake_art.cpp made it with the page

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
    if (!page.start(*world, *art, "", {.fixedStep = 1.0 / 60, .bench = true})) return fail("the renderer did not start");
    return 0;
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
    if (query("bench", "") == "busy") return benchMain(*page);

    engine::WorldConfig config;
    config.seed = static_cast<uint64_t>(seed);
    config.store = engine::web::openWebStore();
    // Replays go into the page's persistent folder; unchecked board entries are checked
    // before the game's world plays (the browser has no second process to do it).
    if (config.store->persistent()) {
        config.store->setDirectory(kRecordDir);
        vorsilt::replays::checkBoard(*config.store, kContentDir);
    }
    auto* world = new engine::World(std::move(config));
    world->app().platform = "web";
    // The music is made after the first frame, a track a frame (app.cpp).
    if (auto* audio = world->system<engine::AudioSystem>()) audio->musicLater = true;
    engine::Content content;  // the world's scene builders keep what it read
    std::vector<std::string> errors;
    if (!vorsilt::loadGameContent(*world, content, kContentDir, errors)) {
        for (const auto& e : errors) engine::logLine(e);
        return fail("the game's content did not load");
    }
    if (!world->hasScene(scene)) return fail("no scene '" + scene + "'");

    // The desktop's services, opening pictures and addresses through the page (launch_web.cpp).
    engine::installLocalServices(*world, {kRecordDir, kPicturesDir});
    world->services().setVibration(std::make_unique<WebVibration>());

    if (!page->start(*world, engine::ArtLibrary::shared(), scene, {.bakedArt = kBakedArt}))
        return fail("the renderer did not start");
    return 0;
}
