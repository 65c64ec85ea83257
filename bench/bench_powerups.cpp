// Power-ups: the kill path every destroyed enemy takes, and pickups blinking out their
// last seconds (the piled-up blink sequences are the heavy part).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/power_up_collect.h"
#include "powerups/power_up_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

// One kill with no upgrade bought (a drop one time in a hundred); drops are cleared as
// they pile up so the scene stays the same size.
void BM_EnemyDestroyed(benchmark::State& state) {
    resetSharedState();
    World w;
    Object& pickup = w.createTemplate("Pickup");
    pickup.setTag("Pickup");
    auto& manager = w.createObject("GameManager").addComponent<PowerUpManager>();
    manager.EnemyNamePowerUpDictionary["Spinners"] = &pickup;
    manager.explodingPlayerBullet = &w.createTemplate("Burst");
    w.frame(kFrame);
    long long kills = 0;
    for (auto _ : state) {
        manager.EnemyDestroyed("Spinners(Clone)", {1, 2, 0});
        if (++kills % 4096 == 0) {
            state.PauseTiming();
            w.frame(kFrame);
            for (const auto& o : w.scene().objects())
                if (o->compareTag("Pickup")) w.destroy(*o);
            w.frame(kFrame);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(kills);
}
BENCHMARK(BM_EnemyDestroyed);

// N pickups from 3.4 s of life left to their end, at 60 frames a second: one iteration
// is a whole blink window (about 205 frames).
void BM_PickupsBlinkOut(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetSharedState();
        auto world = std::make_unique<World>();
        World& w = *world;
        for (int i = 0; i < n; ++i) {
            Object& o = w.createObject("Pickup");
            o.addComponent<SpriteRenderer>().sprite = {"pickup"};
            o.addComponent<CircleCollider>();
            o.addComponent<PowerUpCollect>().lifeTimer = 3.4f;
        }
        state.ResumeTiming();
        while (w.scene().objects().size() > 0) {
            w.frame(kFrame);
            ++frames;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_PickupsBlinkOut)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
