// Tweens along paths: what a wave of enemies on their formation paths costs per frame,
// and what building and walking a curve costs. Results: bench/results-tween.txt.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/scene.h"
#include "platform/tween.h"

using namespace engine;

namespace {

// A formation-like path: in from the top left, a swing across, out at the bottom.
const std::vector<Vec2> kPath{{-5.5f, 9.5f}, {-3, 5}, {1.5f, 3}, {3, -1}, {0, -4}, {-3, -3}, {-5.5f, 1}};

// N objects spread along the path; one iteration is one update of the tween module
// (every tween moves its object once). The frame's delta time is then held at 0 so the
// tweens stay where they are spread instead of all running off the end.
void BM_TweenUpdate(benchmark::State& state) {
    World w;
    auto* tweens = w.system<TweenSystem>();
    tweens->paths().add("Swoop", kPath);
    const int n = static_cast<int>(state.range(0));
    const int spreadFrames = 300;  // 5 s of a 10 s path
    std::vector<Object*> objects;
    for (int f = 0; f < spreadFrames; ++f) {
        for (int i = f * n / spreadFrames; i < (f + 1) * n / spreadFrames; ++i) {
            Object& o = w.createObject("Enemy");
            tweens->moveAlongPath(o, "Swoop", 10.0f, nullptr, i);
            objects.push_back(&o);
        }
        w.frame(1.0 / 60);
    }
    w.time().deltaTime = 0;
    for (auto _ : state) tweens->update(w);
    benchmark::DoNotOptimize(objects.back()->position());
    state.SetItemsProcessed(state.iterations() * n);
    if (tweens->activeCount() != n) state.SkipWithError("tweens finished early");
}
BENCHMARK(BM_TweenUpdate)->Arg(100)->Arg(1000)->Arg(5000);

// Start a tween, run it to its end and through its callback: the churn of a wave.
void BM_TweenStartToFinish(benchmark::State& state) {
    World w;
    auto* tweens = w.system<TweenSystem>();
    tweens->paths().add("Swoop", kPath);
    Object& o = w.createObject("Enemy");
    int done = 0;
    w.frame(1.0 / 60);
    for (auto _ : state) {
        tweens->moveAlongPath(o, "Swoop", 0.05f, [&done](int p) { done += p; }, 1);
        for (int i = 0; i < 3; ++i) tweens->update(w);  // 3 updates of 1/60 s finish 0.05 s
    }
    if (done != static_cast<int>(state.iterations())) state.SkipWithError("a tween did not finish");
}
BENCHMARK(BM_TweenStartToFinish);

// Load-time cost of a path: the curve and its arc-length table.
void BM_SplineBuild(benchmark::State& state) {
    for (auto _ : state) {
        Spline s(kPath, false);
        benchmark::DoNotOptimize(s.length());
    }
}
BENCHMARK(BM_SplineBuild);

void BM_SplinePointAt(benchmark::State& state) {
    Spline s(kPath, false);
    float d = 0;
    const float step = s.length() / 997;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.pointAt(d));
        d += step;
        if (d > s.length()) d -= s.length();
    }
}
BENCHMARK(BM_SplinePointAt);

}  // namespace
