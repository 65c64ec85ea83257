#pragma once
// A world as the simulator starts one: seed 1, the shipped game loaded, one of the
// simulator's players at the finger and the menu up. `error` says why not, when it is not.
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "run/sim_driver.h"

namespace bench {

struct SimWorld {
    explicit SimWorld(const char* player) : world(seeded()) {
        std::vector<std::string> errors;
        if (!vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors)) {
            error = errors.empty() ? "content" : errors.front();
            return;
        }
        driver = vorsilt::makeSimDriver(player);
        if (!driver) {
            error = "no simulated player";
            return;
        }
        world.setInputHook([this](engine::World& w) { driver->beforeFrame(w); });
        world.loadScene("sc_Menu");
        world.frame(1.0 / 60);
    }
    static engine::WorldConfig seeded() {
        engine::WorldConfig cfg;
        cfg.seed = 1;
        return cfg;
    }

    engine::LogCapture quiet;
    engine::World world;
    engine::Content content;
    std::unique_ptr<vorsilt::SimDriver> driver;
    std::string error;
};

}  // namespace bench
