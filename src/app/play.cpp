// `vorsilt play`: the game in a window.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "app/cli.h"
#include "game.h"
#include "platform/art.h"
#include "platform/flash_meter.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/services/launch.h"
#include "platform/services/local.h"
#include "platform/services/online.h"
#include "platform/store.h"
#include "replay_check.h"
#include "run/board_record.h"
#include "run/replay_files.h"
#include "run/sim_driver.h"

#ifdef VORSILT_HAVE_DESKTOP
#include "platform/desktop/app.h"
#include "platform/desktop/http_client.h"
#include "platform/gles/baked_art.h"
#endif

namespace vorsilt::cli {

#ifdef VORSILT_HAVE_DESKTOP
namespace {

// `play --replay FILE`: the recorded run in the window, in a world of its own with a
// record in memory (the replay brings the record the run started from).
int watchReplay(const Args& a) {
    const std::string file = a.get("--replay");
    engine::Replay replay;
    std::string error;
    if (!engine::readReplayFile(file, replay, error)) {
        std::fprintf(stderr, "vorsilt play: %s\n", error.c_str());
        return 1;
    }
    engine::desktop::Desktop desk;  // outlives the world, as in a game's session
    StartedGame game = startGame({.platform = "desktop", .contentDir = a.get("--content", defaultContentDir())});
    if (!game) return startFailed("play", game);
    engine::World& world = *game.world;
    const std::string refused = replays::refusal(replay, world.app().contentHash);
    if (!refused.empty() || !world.hasScene(replay.scene)) {
        std::fprintf(stderr, "vorsilt play: %s cannot be shown: %s\n", file.c_str(),
                     refused.empty() ? ("this game has no scene '" + replay.scene + "'").c_str() : refused.c_str());
        return 4;
    }
    if (!desk.open({}, &error)) {
        std::fprintf(stderr, "vorsilt play: cannot open a window (%s); `vorsilt replay` checks it without one\n",
                     error.c_str());
        return 1;
    }
    long long frames = -1;
    if (!intOption(a, "--frames", 1, std::numeric_limits<int>::max(), frames, error)) return badUsage("play", error);
    std::unique_ptr<engine::ReplayPlayer> player;
    engine::FrontendOptions run;
    run.frames = frames;  // window frames, whatever the replay's pace
    run.screenshot = a.get("--screenshot");
    run.bakedArt = engine::gles::BakedArt::searchPaths();
    run.playback = [&](engine::World& w) -> engine::ReplayPlayer& {
        player = std::make_unique<engine::ReplayPlayer>(w, replay);
        return *player;
    };
    engine::logLine("replay: " + file + " (seed " + std::to_string(replay.seed) + ", " + replay.ship + ", " +
                    std::to_string(static_cast<long long>(replay.seconds())) +
                    " s); Right or F: faster, Left: slower, Space: pause");
    const int code = desk.run(world, engine::ArtLibrary::shared(), run);
    player.reset();
    return code;
}

// --screenshot is said now rather than after the whole run: the folder must be there.
std::optional<int> checkScreenshot(const Args& a) {
    if (!a.has("--screenshot")) return std::nullopt;
    const std::string shot = a.get("--screenshot");
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(shot, ec).parent_path();
    if (shot.empty()) return badUsage("play", "--screenshot needs a file name");
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "vorsilt play: --screenshot %s: no folder %s to write it in\n", shot.c_str(),
                     folder.string().c_str());
        return 2;
    }
    return std::nullopt;
}

// The desktop game talks to this machine's own services; the sim and tests keep the fakes.
// With a server, runs are queued in the record and sent from a worker thread: play never waits.
void installServices(engine::World& world, const std::string& recordDir, const std::string& dir,
                     const std::string& server) {
    // Board entries are checked and shown in processes of their own.
    const std::string self = engine::ownProgram();
    if (!self.empty()) replays::setViewer(world, replays::processViewer(self, dir));
    else engine::logLine("replay: cannot find this program's own file; board entries are checked at the next start");
    // The privacy page: beside the installed content (share/vorsilt), or dist/ of the source tree.
    engine::installLocalServices(world, {recordDir, engine::LocalSharing::defaultPicturesDir(), {dir + "/..", dir + "/../dist"}});
    if (server.empty()) return;
    engine::OnlineOptions online;
    online.server = server;
    online.profileDir = recordDir;
    online.replayDir = replays::folder(world.store());
    std::error_code ec;
    online.watchDir = (std::filesystem::temp_directory_path(ec) / "vorsilt-watch").string();
    if (online.replayDir.empty())
        engine::logLine("online: the record is in memory, so runs are sent only while this session lasts");
    engine::installOnlineGameService(
        world, std::make_unique<engine::desktop::HttpClientTransport>(world.services().callbacks(), server),
        std::move(online));
}

// The flash report's file is checked before the session, so a long run cannot end in nothing.
bool flashReportWritable(const Args& a) {
    if (!a.has("--flash-report")) return true;
    const std::string file = a.get("--flash-report");
    std::ofstream probe(file, std::ios::app);
    if (!file.empty() && probe) return true;
    std::fprintf(stderr, "vorsilt play: cannot write the flash report %s\n", file.c_str());
    return false;
}

bool writeFlashReport(const std::string& file, const engine::FlashMeter& meter) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << meter.reportJson();
    if (out.flush()) return true;
    std::fprintf(stderr, "vorsilt play: cannot write the flash report %s\n", file.c_str());
    return false;
}

}  // namespace
#endif

int play(const Args& a) {
#ifndef VORSILT_HAVE_DESKTOP
    (void)a;
    std::fprintf(stderr, "vorsilt play: this build has no desktop window; try `vorsilt sim`\n");
    return 1;
#else
    if (const auto code = checkScreenshot(a)) return *code;
    if (a.has("--replay")) {
        for (const char* other :
             {"--scene", "--seed", "--touch-script", "--bot", "--record-dir", "--reduce-flashing", "--flash-report"})
            if (a.has(other)) return badUsage("play", std::string("--replay shows a recorded run; ") + other + " cannot change it");
        return watchReplay(a);
    }
    std::string server;
    if (a.has("--server")) {
        std::string why;
        if (!engine::NetworkGameService::validServerAddress(a.get("--server"), &server, &why))
            return badUsage("play", "--server " + a.get("--server") + ": " + why);
    }
    long long seed = 1, frames = -1;
    std::string argError;
    if (!intOption(a, "--seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), seed,
                   argError) ||
        !intOption(a, "--frames", 1, std::numeric_limits<int>::max(), frames, argError))
        return badUsage("play", argError);
    engine::FrontendOptions run;
    run.scene = a.get("--scene", kFirstScene);
    run.frames = frames;
    run.screenshot = a.get("--screenshot");
    run.bakedArt = engine::gles::BakedArt::searchPaths();
    if (a.has("--touch-script")) {
        std::string error;
        if (!run.script.load(a.get("--touch-script"), &error)) {
            std::fprintf(stderr, "vorsilt play: touch script %s\n", error.c_str());
            return 2;
        }
    }
    if (!flashReportWritable(a)) return 2;
    const std::string flashReport = a.get("--flash-report");
    // Scripted runs must replay the same way every time: fixed steps.
    run.fixedStep = a.has("--frames") || a.has("--touch-script") ? 1.0 / 60 : 0;

    engine::desktop::Desktop desk;
    std::string error;
    if (!desk.open({}, &error)) {
        std::fprintf(stderr, "vorsilt play: cannot open a window (%s); `vorsilt sim` plays without one\n", error.c_str());
        return 1;
    }

    const std::string dir = a.get("--content", defaultContentDir());
    const std::string recordDir = a.get("--record-dir", engine::Store::defaultRecordDir());
    StartOptions start{.platform = "desktop", .contentDir = dir, .scene = run.scene, .checkBoard = true};
    start.world.seed = static_cast<uint64_t>(seed);
    if (!recordDir.empty()) start.world.store = engine::Store::openSqlite(recordDir);
    else start.noRecord = "no home folder to keep it in";
    start.reduceFlashing = a.has("--reduce-flashing");
    start.services = [&](engine::World& w) { installServices(w, recordDir, dir, server); };
    StartedGame game = startGame(std::move(start));
    if (!game) return startFailed("play", game);
    engine::World& world = *game.world;

    std::unique_ptr<SimDriver> bot;
    if (a.has("--bot")) {
        bot = makeSimDriver("default");
        if (!bot) {
            std::fprintf(stderr, "vorsilt play: this build has no simulated player for --bot\n");
            return 1;
        }
        run.driver = [&bot](engine::World& w, long long) { bot->playFrame(w); };
    }
    engine::FlashMeter meter;
    if (!flashReport.empty())
        run.frameWatcher = [&meter](const uint8_t* rgba, int w, int h, double dt) {
            meter.addFrame(rgba, w, h, 4, dt);
        };
    const int code = desk.run(world, engine::ArtLibrary::shared(), run);
    // Checks still running are left to the system (their entries are checked again at the
    // next start), and none is started while the world goes.
    replays::setViewer(world, {});
    if (!flashReport.empty() && !writeFlashReport(flashReport, meter)) return 1;
    return code;
#endif
}

}  // namespace vorsilt::cli
