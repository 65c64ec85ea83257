// The simulator's speed: simulated seconds of a whole run per second of wall time, with
// the driver that plays it, through the real menu and run scenes.
#include <benchmark/benchmark.h>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace {

void BM_SimulatedRun(benchmark::State& state) {
    engine::LogCapture quiet;
    engine::WorldConfig cfg;
    cfg.seed = 1;
    engine::World world(std::move(cfg));
    engine::Content content;
    std::vector<std::string> errors;
    if (!vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors)) {
        state.SkipWithError(errors.empty() ? "content" : errors.front().c_str());
        return;
    }
    auto driver = vorsilt::makeSimDriver("default");
    if (!driver) {
        state.SkipWithError("no simulated player");
        return;
    }
    world.setInputHook([&driver](engine::World& w) { driver->beforeFrame(w); });
    world.loadScene("sc_Menu");
    world.frame(1.0 / 60);
    double simSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        driver->beginRun(world, run++);
        long long frames = 0;
        while (!driver->runOver(world) && frames < 60 * 600) {
            world.frame(1.0 / 60);
            ++frames;
        }
        simSeconds += static_cast<double>(frames) / 60.0;
        quiet.clear();
    }
    state.counters["sim_seconds_per_wall_second"] = benchmark::Counter(simSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedRun)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
