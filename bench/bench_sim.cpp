// The simulator's speed: simulated seconds of a whole run per second of wall time, through
// the real menu and run scenes, with the dodging bot (the default player) and with the
// still finger beside it for comparison.
#include <benchmark/benchmark.h>

#include "sim_world.h"

namespace {

void simulatedRuns(benchmark::State& state, const char* player) {
    bench::SimWorld sim(player);
    if (!sim.error.empty()) {
        state.SkipWithError(sim.error.c_str());
        return;
    }
    engine::World& world = sim.world;
    auto& driver = sim.driver;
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
        sim.quiet.clear();
    }
    state.counters["sim_seconds_per_wall_second"] = benchmark::Counter(simSeconds, benchmark::Counter::kIsRate);
    state.counters["sim_seconds_per_run"] = simSeconds / static_cast<double>(state.iterations());
}

void BM_SimulatedRun_Bot(benchmark::State& state) { simulatedRuns(state, "default"); }
void BM_SimulatedRun_StillFinger(benchmark::State& state) { simulatedRuns(state, "still"); }
BENCHMARK(BM_SimulatedRun_Bot)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SimulatedRun_StillFinger)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
