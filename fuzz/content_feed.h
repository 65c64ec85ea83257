#pragma once
// One text through every content reader, as if it were any file of content/: a scene
// (checked in `shipped`, which holds the shipped templates; its includes are read from
// the shipped scenes folder), a template set (installed into a fresh world), art,
// animations, sounds, paths and effects profiles. Shared by the content-loader fuzz
// target and the regression test of what it found.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/art.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/scene.h"
#include "platform/synth.h"
#include "platform/tween.h"

namespace vorsilt::fuzz {

inline void feedContentText(const std::string& text, const std::string& contentDir, engine::World& shipped,
                            std::vector<std::string>& errors) {
    auto withResources = [](engine::Content& c) {
        c.setResources("sprite", engine::ArtLibrary::shared().names());
        c.setResources("profile", engine::ProfileLibrary::shared().names());
    };
    {
        engine::Content scene;
        withResources(scene);
        if (scene.loadText(contentDir + "/scenes/fuzz.json", text, errors)) scene.checkScenes(shipped, errors);
    }
    {
        engine::World fresh;
        engine::Content templates;
        withResources(templates);
        if (templates.loadText(contentDir + "/templates/fuzz.json", text, errors)) templates.install(fresh, errors);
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
}

}  // namespace vorsilt::fuzz
