// Allies in flight: homing rockets seeking among enemies, and a ring of shields and drone
// rings taking their frame, at counts a busy run reaches.
#include <benchmark/benchmark.h>

#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/rocket.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

// N rockets among 60 enemies, per frame (items: rocket-frames). `blinking` flies them
// through their last 1.5 s, where a blink sequence piles up every step.
void rocketsFrame(benchmark::State& state, bool blinking) {
    resetSharedState();
    World w;
    for (int i = 0; i < 60; ++i) {
        Object& e = w.createObject("Enemy");
        e.setTag(tags::Enemy);
        e.setPosition({static_cast<float>(i % 10) - 5, 4 + static_cast<float>(i / 10), 0});
    }
    Object& t = w.createTemplate("PlayerRocket");
    t.addComponent<SpriteRenderer>();
    t.addComponent<CircleCollider>().radius = 0.1f;
    t.addComponent<Rigidbody>();
    t.addComponent<Rocket>();
    const int n = static_cast<int>(state.range(0));
    auto launch = [&](float life) {
        for (int i = 0; i < n; ++i) {
            Object& r = w.instantiate(t, Vec3{static_cast<float>(i % 20) * 0.4f - 4, -6, 0});
            r.getComponent<Rocket>()->lifeTimer = life;
            r.getComponent<Rigidbody>()->velocity = {0, 3};
        }
    };
    if (!blinking) {
        launch(1e6f);
        w.frames(3, 1.0 / 60);
        for (auto _ : state) w.frame(1.0 / 60);
        state.SetItemsProcessed(state.iterations() * n);
        return;
    }
    // One iteration: a fresh volley's whole blink window, 1.5 s at 60 frames a second.
    for (auto _ : state) {
        launch(1.45f);
        w.frames(90, 1.0 / 60);
        for (const auto& o : w.scene().objects())
            if (o->getComponent<Rocket>()) w.destroy(*o);
        w.frame(0);
    }
    state.SetItemsProcessed(state.iterations() * n * 90);
}

void BM_RocketsHoming(benchmark::State& state) { rocketsFrame(state, false); }
void BM_RocketsHomingAndBlinking(benchmark::State& state) { rocketsFrame(state, true); }

}  // namespace

BENCHMARK(BM_RocketsHoming)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RocketsHomingAndBlinking)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
