// `vorsilt play`: the game in a window.
#include <cstdio>
#include <filesystem>
#include <limits>

#include "app/cli.h"
#include "game.h"
#include "platform/art.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/local.h"
#include "platform/store.h"

#ifdef VORSILT_HAVE_DESKTOP
#include "platform/desktop/app.h"
#endif

namespace vorsilt::cli {

int play(const Args& a) {
#ifndef VORSILT_HAVE_DESKTOP
    (void)a;
    std::fprintf(stderr, "vorsilt play: this build has no desktop window; try `vorsilt sim`\n");
    return 1;
#else
    long long seed = 1, frames = -1;
    std::string argError;
    if (!intOption(a, "--seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), seed,
                   argError) ||
        !intOption(a, "--frames", 1, std::numeric_limits<int>::max(), frames, argError))
        return badUsage("play", argError);
    engine::desktop::RunOptions run;
    run.scene = a.get("--scene", kFirstScene);
    run.frames = frames;
    run.screenshot = a.get("--screenshot");
    if (a.has("--screenshot")) {
        // Said now rather than after the whole run: the folder must be there.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(run.screenshot, ec).parent_path();
        if (run.screenshot.empty()) return badUsage("play", "--screenshot needs a file name");
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            std::fprintf(stderr, "vorsilt play: --screenshot %s: no folder %s to write it in\n", run.screenshot.c_str(),
                         folder.string().c_str());
            return 2;
        }
    }
    if (a.has("--touch-script")) {
        std::string error;
        if (!run.script.load(a.get("--touch-script"), &error)) {
            std::fprintf(stderr, "vorsilt play: touch script %s\n", error.c_str());
            return 2;
        }
    }
    // Scripted runs must replay the same way every time: fixed steps.
    run.fixedStep = a.has("--frames") || a.has("--touch-script");

    engine::desktop::Desktop desk;
    std::string error;
    if (!desk.open({}, &error)) {
        std::fprintf(stderr, "vorsilt play: cannot open a window (%s); `vorsilt sim` plays without one\n", error.c_str());
        return 1;
    }

    const std::string dir = a.get("--content", defaultContentDir());
    engine::Content content;
    std::vector<std::string> errors;

    engine::WorldConfig config;
    config.seed = static_cast<uint64_t>(seed);
    std::string recordDir = a.get("--record-dir", engine::Store::defaultRecordDir());
    if (!recordDir.empty()) config.store = engine::Store::openSqlite(recordDir);
    else engine::logLine("record: no home folder to keep it in; this session's record is not kept");
    engine::World world(std::move(config));
    world.app().platform = "desktop";
    if (!loadGameContent(world, content, dir, errors)) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (!world.hasScene(run.scene)) {
        std::fprintf(stderr, "vorsilt play: no scene '%s'\n", run.scene.c_str());
        return 1;
    }

    // The desktop game talks to this machine's own services; the sim and tests keep the fakes.
    engine::installLocalServices(world, {recordDir, engine::LocalSharing::defaultPicturesDir()});

    std::unique_ptr<SimDriver> bot;
    if (a.has("--bot")) {
        bot = makeSimDriver("default");
        if (!bot) {
            std::fprintf(stderr, "vorsilt play: this build has no simulated player for --bot\n");
            return 1;
        }
        run.driver = [&bot](engine::World& w, long long) { bot->playFrame(w); };
    }
    return desk.run(world, engine::ArtLibrary::shared(), run);
#endif
}

}  // namespace vorsilt::cli
