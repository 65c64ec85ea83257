// `vorsilt check-content [DIR|FILE] [--list-types]`: every error of the content, one
// `file: /json/path: message` a line; exit 1 when there is any.
#include <cstdio>
#include <filesystem>

#include "app/cli.h"
#include "game.h"
#include "platform/animation.h"
#include "platform/art.h"
#include "platform/content.h"
#include "platform/data_reader.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/synth.h"
#include "platform/tween.h"

namespace vorsilt::cli {
namespace {

namespace fs = std::filesystem;

// A scene fragment only makes sense inside its scene: check the content folder it
// belongs to and keep what is said about this file.
void checkFragment(const std::string& target, std::vector<std::string>& errors) {
    std::error_code ec;
    engine::World world;
    engine::Content content;
    fs::path dir = fs::absolute(target, ec).parent_path();
    while (!dir.empty() && dir.filename() != "scenes" && dir != dir.root_path()) dir = dir.parent_path();
    const std::string contentDir = dir.filename() == "scenes" ? dir.parent_path().string() : defaultContentDir();
    const fs::path t(target);
    const std::string tail = (t.parent_path().filename() / t.filename()).string() + ":";
    std::vector<std::string> all;
    loadGameContent(world, content, contentDir, all);
    for (auto& e : all)
        if (e.find(tail) != std::string::npos) errors.push_back(std::move(e));
}

// Art, sounds, animations, paths and effects profiles, told apart by their top-level
// keys; false when the text is none of them.
bool checkResourceFile(const std::string& target, const std::string& text, std::vector<std::string>& errors) {
    engine::json doc;
    std::string why;
    if (!engine::parseJson(text, doc, why) || !doc.is_object()) return false;
    if (doc.contains("sprites")) {
        engine::ArtLibrary art;
        art.loadText(target, text, errors);
    } else if (doc.contains("sounds") || doc.contains("music")) {
        engine::SoundLibrary sounds;
        engine::loadSoundText(text, target, sounds, errors);
    } else if (doc.contains("clips") || doc.contains("controllers") || doc.contains("overrides")) {
        // Names may point into the other shipped animation files.
        engine::AnimationLibrary animations;
        animations.setFallback(&engine::AnimationLibrary::shared());
        if (animations.loadText(target, text, errors)) animations.validate(errors);
    } else if (doc.contains("paths")) {
        engine::PathLibrary paths;
        paths.loadText(target, text, errors);
    } else if (doc.contains("profiles")) {
        engine::ProfileLibrary profiles;
        profiles.loadText(target, text, errors);
    } else {
        return false;
    }
    return true;
}

// One file, checked against the shipped content so that its references resolve.
void checkOneFile(const std::string& target, const std::string& text, std::vector<std::string>& errors) {
    std::error_code ec;
    engine::World world;
    engine::Content content;
    const std::string dir = defaultContentDir();
    if (fs::is_directory(dir, ec)) loadGameContent(world, content, dir, errors);
    errors.clear();
    if (checkResourceFile(target, text, errors)) return;
    engine::Content single;
    // The shipped layer names, so the file's objects can name theirs.
    if (fs::is_regular_file(dir + "/physics.json", ec) && !target.ends_with("physics.json"))
        single.loadFile(dir + "/physics.json", errors);
    if (single.loadText(target, text, errors)) {
        single.install(world, errors);
        single.checkScenes(world, errors);
    }
}

}  // namespace

int checkContent(const Args& a) {
    if (a.has("--list-types")) {
        for (const auto& [name, info] : engine::TypeRegistry::instance().all()) std::printf("%s\n", name.c_str());
        return 0;
    }
    const std::string target = a.positional.empty() ? defaultContentDir() : a.positional[0];
    std::vector<std::string> errors;
    engine::LogCapture quiet;  // components are built, not run; keep their chatter out
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    if (!ec && fs::is_directory(st)) {
        engine::World world;
        engine::Content content;
        loadGameContent(world, content, target, errors);
    } else {
        std::string text;
        if (engine::readTextFile(target, text, errors)) {
            if (engine::Content::isFragmentText(text)) checkFragment(target, errors);
            else checkOneFile(target, text, errors);
        }
    }
    for (const auto& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "check-content: %zu error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::fprintf(stderr, "check-content: %s is clean\n", target.c_str());
    return 0;
}

}  // namespace vorsilt::cli
