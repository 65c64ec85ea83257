#include "game.h"

#include <filesystem>

#include "platform/animation.h"
#include "platform/art.h"
#include "platform/audio_source.h"
#include "platform/effects.h"
#include "platform/content.h"
#include "platform/content_hash.h"
#include "platform/data_reader.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/synth.h"
#include "platform/tween.h"
#include "replay_check.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

std::string defaultContentDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Beside the executable or its folder (a build), under <prefix>/share for an installed
    // game (<prefix>/bin/vorsilt), then the source tree.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path bin = exe.parent_path();
        for (fs::path p : {bin / "content", bin.parent_path() / "content", bin.parent_path() / "share" / "vorsilt" / "content"})
            if (fs::is_directory(p / "scenes", ec)) return p.string();
    }
    return std::string(VORSILT_SOURCE_DIR) + "/content";
}

bool loadGameContent(engine::World& world, engine::Content& content, const std::string& dir,
                     std::vector<std::string>& errors) {
    size_t before = errors.size();
    // One line for a folder that is not there, rather than one for each thing missing from it.
    if (!engine::isFolder(dir, errors, "no such content folder")) return false;
    // Resources first: scenes and templates name them.
    if (auto* audio = world.system<engine::AudioSystem>()) {
        audio->library() =
            engine::loadSoundLibrary(dir + "/audio", errors, audio->musicLater ? &audio->waitingMusic() : nullptr);
        std::vector<std::string> names;
        for (const auto& [name, clip] : audio->library()) names.push_back(name);
        content.setResources("sound", std::move(names));
    }
    // Art, animations and effects profiles are shared by every world of the process.
    if (engine::loadArt(dir + "/art", errors)) content.setResources("sprite", engine::ArtLibrary::shared().names());
    engine::loadAnimationLibrary(dir + "/animations", errors);
    if (engine::loadProfiles(dir + "/themes", errors))
        content.setResources("profile", engine::ProfileLibrary::shared().names());
    // The world took its copy of the profiles when it was made, before they were read.
    if (auto* fx = world.system<engine::EffectsSystem>()) fx->profiles() = engine::ProfileLibrary::shared();
    if (auto* tweens = world.system<engine::TweenSystem>()) {
        tweens->paths().loadDirectory(dir + "/paths", errors);
        content.setResources("path", tweens->paths().names());
    }
    content.loadDirectory(dir, errors);
    if (errors.size() != before) return false;
    if (auto* physics = world.system<engine::PhysicsSystem>()) physics->applyLayers(content.layers());
    if (!content.install(world, errors)) return false;
    world.app().contentHash = engine::contentHash(dir);
    // Scenes are otherwise built only when they load: build each once now, so that the
    // game refuses to start on a scene error as on any other.
    content.checkScenes(world, errors);
    // The comfort settings hold from the first frame, before any settings screen opens.
    ComfortSettings::load(world.store());
    return errors.size() == before;
}

StartedGame startGame(StartOptions options) {
    StartedGame out;
    engine::WorldConfig& config = options.world;
    if (!config.store && !options.noRecord.empty()) {
        engine::logLine("record: " + options.noRecord + "; this session's record is not kept");
        config.store = std::make_unique<engine::Store>(std::vector<engine::StoreEntry>{}, options.noRecord);
    }
    // Board entries left unchecked (the game closed before their check ended, or they came
    // from the simulator) are checked before this session's world plays.
    if (options.checkBoard && config.store) replays::checkBoard(*config.store, options.contentDir);
    auto world = std::make_unique<engine::World>(std::move(config));
    world->app().platform = options.platform;
    if (auto* audio = world->system<engine::AudioSystem>()) audio->musicLater = options.musicLater;
    engine::Content content;  // the world's scene builders keep what they need of it
    if (!loadGameContent(*world, content, options.contentDir, out.errors)) {
        out.failure = StartedGame::Failure::Content;
        return out;
    }
    if (options.reduceFlashing) ComfortSettings::setReduceFlashing(world->store(), true);
    if (!options.scene.empty() && !world->hasScene(options.scene)) {
        out.failure = StartedGame::Failure::Scene;
        out.errors.push_back("no scene '" + options.scene + "'");
        return out;
    }
    if (options.services) options.services(*world);
    if (const std::string_view notice = world->store().playerNotice(); !notice.empty())
        out.notices.emplace_back(notice);
    out.world = std::move(world);
    return out;
}

}  // namespace vorsilt
