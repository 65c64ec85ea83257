// The simulator's speed: simulated seconds of a whole run per second of wall time, through
// the real menu and run scenes, with the dodging bot (the default player) and with the
// still finger beside it for comparison.
#include <benchmark/benchmark.h>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "run/sim_driver.h"

namespace {

void simulatedRuns(benchmark::State& state, const char* player) {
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
    auto driver = vorsilt::makeSimDriver(player);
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
    state.counters["sim_seconds_per_run"] = simSeconds / static_cast<double>(state.iterations());
}

void BM_SimulatedRun_Bot(benchmark::State& state) { simulatedRuns(state, "default"); }
void BM_SimulatedRun_StillFinger(benchmark::State& state) { simulatedRuns(state, "still"); }
BENCHMARK(BM_SimulatedRun_Bot)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SimulatedRun_StillFinger)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
