#include "game.h"

#include <filesystem>

#include "platform/animation.h"
#include "platform/art.h"
#include "platform/audio_source.h"
#include "platform/effects.h"
#include "platform/content.h"
#include "platform/content_hash.h"
#include "platform/data_reader.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/synth.h"
#include "platform/tween.h"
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

}  // namespace vorsilt
