// Object churn and callback dispatch: what a bullet costs the engine.
#include <benchmark/benchmark.h>

#include "busy_world.h"

#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

using namespace engine;

namespace {

struct Mover : Component {
    float speed = 20;
    void onFrame() override { object().setLocalPosition(object().localPosition() + Vec3{0, speed * time().deltaTime, 0}); }
};
struct Expire : Component {
    float limit = 100;
    void onFrame() override {
        if (object().localPosition().y > limit) world().destroy(object());
    }
};

Object& bulletTemplate(World& w) {
    Object& t = w.createTemplate("Bullet");
    t.addComponent<SpriteRenderer>().sprite = SpriteRef{"bullet"};
    t.addComponent<CircleCollider>().radius = 0.5f;
    t.addComponent<Rigidbody>().velocity = {0, 20};
    t.addComponent<Mover>();
    t.addComponent<Expire>();
    return t;
}

// One bullet made and removed per iteration (the removal happens at the frame's end).
void BM_InstantiateDestroyBullet(benchmark::State& state) {
    World w;
    Object& t = bulletTemplate(w);
    const int batch = 100;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) w.destroy(w.instantiate(t, Vec3{0, 0, 0}));
        w.frame(0);  // zero time: only the bookkeeping
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_bullet"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiateDestroyBullet)->Unit(benchmark::kMicrosecond);

// A frame with N live components that override onFrame: the dispatch cost per component.
void BM_FrameDispatch(benchmark::State& state) {
    World w;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) w.createObject("O").addComponent<Mover>().speed = 0;
    w.frame(1.0 / 60);
    for (auto _ : state) w.frame(1.0 / 60);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The engine's own share of BM_BusyFrame (bench_render.cpp), headless: N bullets moving,
// touching by the game's layers, and those leaving the view replaced. Its time a bullet
// must stay flat as N grows.
void BM_BusyWorldFrame(benchmark::State& state) {
    World w;
    const int n = static_cast<int>(state.range(0));
    bench::buildBusyWorld(w, n);
    w.frames(10, 1.0 / 60);
    for (auto _ : state) w.frame(1.0 / 60);
    state.counters["ns_per_bullet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
    state.counters["contacts_a_step"] = static_cast<double>(w.system<PhysicsSystem>()->triggers().events().size());
}
BENCHMARK(BM_BusyWorldFrame)->Arg(300)->Arg(1200)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
