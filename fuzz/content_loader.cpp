// Feeds one file's text to every content reader, as if it were any file of content/:
// a scene (checked in a world holding the shipped templates, with its includes read
// from the shipped scenes folder), a template set (installed into a fresh world), art,
// animations, sounds, paths and effects profiles. Bad text must end in errors, never in
// a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game.h"
#include "platform/animation.h"
#include "platform/art.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/synth.h"
#include "platform/tween.h"

namespace {

const std::string kContent = VORSILT_CONTENT_DIR;

struct Shipped {
    engine::World world;
    engine::Content content;
    Shipped() {
        std::vector<std::string> errors;
        engine::LogCapture quiet;
        if (!vorsilt::loadGameContent(world, content, kContent, errors)) __builtin_trap();  // seeds must be clean
    }
};

void setResources(engine::Content& c) {
    c.setResources("sprite", engine::ArtLibrary::shared().names());
    c.setResources("profile", engine::ProfileLibrary::shared().names());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Shipped* shipped = new Shipped();  // kept for the whole process
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::LogCapture quiet;
    std::vector<std::string> errors;
    {
        engine::Content scene;
        setResources(scene);
        if (scene.loadText(kContent + "/scenes/fuzz.json", text, errors)) scene.checkScenes(shipped->world, errors);
    }
    {
        engine::World fresh;
        engine::Content templates;
        setResources(templates);
        if (templates.loadText(kContent + "/templates/fuzz.json", text, errors)) templates.install(fresh, errors);
    }
    {
        engine::ArtLibrary art;
        art.loadText("art/fuzz.json", text, errors);
    }
    {
        engine::AnimationLibrary animations;
        if (animations.loadText("animations/fuzz.json", text, errors)) animations.validate(errors);
    }
    {
        engine::SoundLibrary sounds;
        engine::loadSoundText(text, "audio/fuzz.json", sounds, errors);
    }
    {
        engine::PathLibrary paths;
        paths.loadText("paths/fuzz.json", text, errors);
    }
    {
        engine::ProfileLibrary profiles;
        profiles.loadText("themes/fuzz.json", text, errors);
    }
    return 0;
}
