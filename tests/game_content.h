#pragma once
// Test worlds with the shipped content loaded and an empty scene running.
#include <gtest/gtest.h>

#include "game.h"
#include "platform/content.h"
#include "platform/scene.h"

inline void openBareSceneWithContent(engine::World& world, engine::Content& content) {
    std::vector<std::string> errors;
    ASSERT_TRUE(vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors))
        << (errors.empty() ? "" : errors.front());
    world.registerScene("bare", [](engine::World&) {});
    world.loadScene("bare");
    world.frame(1.0 / 60);
}
