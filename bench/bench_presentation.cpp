// The presentation model without a GPU: building the frame's draw list, advancing
// animators and particles, finding the main camera, and hit-testing a menu.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"

using namespace engine;

namespace {

// Puts the MainCamera tag and the Camera component on one object. fillScene calls this before
// making its bullets and BM_CameraMain calls it after them, so the camera's place in creation
// order differs between the benchmarks.
void addCamera(World& w) {
    Object& cam = w.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
}

// N bullets (a sprite each, spread over the view, four sorting orders) and a HUD of 20 widgets.
void fillScene(World& w, int bullets) {
    addCamera(w);
    for (int i = 0; i < bullets; ++i) {
        Object& o = w.createObject("Bullet");
        // Bullet 20 lands at x = 20 % 9 - 4 = -2 and y = 20 % 16 - 8 = -4. As 9 and 16 share no
        // factor, 144 bullets take distinct spots before bullet 144 falls on bullet 0 again.
        o.setPosition({static_cast<float>(i % 9) - 4.0f, static_cast<float>(i % 16) - 8.0f, 0});
        auto& r = o.addComponent<SpriteRenderer>();
        r.sprite = {"bullet"};
        // Bullets made one after another never share a sorting order, so creation order is not
        // already draw order.
        r.sortingOrder = i % 4;
    }
    Object& canvas = w.createObject("Canvas");
    canvas.addComponent<Canvas>();
    for (int i = 0; i < 20; ++i) {
        Object& o = w.createObject("Widget", &canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchoredPosition = {0, static_cast<float>(i * 40 - 400)};
        o.addComponent<Image>();
        // Only the odd widgets get text, so 10 of the 20 carry both an Image and a Text.
        if (i % 2) o.addComponent<Text>().text = "123456";
    }
}

void BM_BuildDrawList(benchmark::State& state) {
    World w;
    fillScene(w, static_cast<int>(state.range(0)));
    DrawList list;
    buildDrawList(w, list);  // warm: from here on the list allocates nothing
    for (auto _ : state) {
        buildDrawList(w, list);
        benchmark::DoNotOptimize(list.items.data());
    }
    // Throughput is counted in items of the last list built, not in bullets, so it covers whatever
    // buildDrawList put there.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.items.size()));
}
BENCHMARK(BM_BuildDrawList)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ParticlesSimulate(benchmark::State& state) {
    World w;
    const int emitters = static_cast<int>(state.range(0));
    for (int i = 0; i < emitters; ++i) {
        auto& e = w.createObject("Sparks").addComponent<ParticleEmitter>();
        e.rate = 60;
        e.lifetime = 1;
        e.maxParticles = 100;
        e.gravity = 2;
    }
    // The 90 frames span 1.5 s against a lifetime of 1, and 60 a second for 1 s keeps about 60
    // alive, below the cap of 100.
    w.frames(90, 1.0 / 60);  // full: as many born as die each frame
    int alive = 0;
    for (auto _ : state) {
        w.frame(1.0 / 60);
    }
    // The component is used without a null check, which holds only because the objects created
    // above are all emitters. The total is one snapshot after the timed loop, used as the
    // per-frame count.
    for (const auto& o : w.scene().objects()) alive += o->getComponent<ParticleEmitter>()->particleCount();
    state.counters["particles"] = alive;
    state.SetItemsProcessed(state.iterations() * alive);
}
BENCHMARK(BM_ParticlesSimulate)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// The scale track ends on its starting value but the colour track does not, so colour jumps when
// the clip loops. The controller's name must match the one BM_AnimatorsAdvance assigns.
const char* kPulse = R"({
  "clips": {"Pulse": {"length": 0.5, "loop": true, "tracks": [
      {"property": "scale", "keys": [[0, 1], [0.25, 1.2], [0.5, 1]]},
      {"property": "color", "keys": [[0, "#ffffff"], [0.5, "#ff8080"]]}]}},
  "controllers": {"Bullet": {"parameters": {"Hit": "bool"}, "states": [{"name": "Fly", "clip": "Pulse"}]}}
})";

void BM_AnimatorsAdvance(benchmark::State& state) {
    World w;
    std::vector<std::string> errors;
    auto* anim = w.system<AnimationSystem>();
    anim->library().loadText("bench.json", kPulse, errors);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Object& o = w.createObject("Bullet");
        o.addComponent<SpriteRenderer>().sprite = {"bullet"};
        o.addComponent<Animator>().controller = "Bullet";
    }
    w.frame(1.0 / 60);
    // Calls the animation system directly instead of running a whole frame, which keeps the rest
    // of the frame's work out of the timing.
    for (auto _ : state) anim->update(w);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimatorsAdvance)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CameraMain(benchmark::State& state) {
    World w;
    for (int i = 0; i < 2000; ++i) w.createObject("Bullet").addComponent<SpriteRenderer>();
    addCamera(w);  // created last: the slow case for a scan
    for (auto _ : state) benchmark::DoNotOptimize(Camera::main(w));
}
BENCHMARK(BM_CameraMain);

void BM_ClickMenu(benchmark::State& state) {
    World w;
    Object& canvas = w.createObject("Canvas");
    canvas.addComponent<Canvas>();
    int clicks = 0;
    for (int i = 0; i < 60; ++i) {
        Object& o = w.createObject("Button", &canvas);
        auto& rt = o.addComponent<RectTransform>();
        // Six columns and ten rows, 80 apart. Button 33 has column 3 and row 5, giving (40, 0);
        // with a size of 70, neighbours stay 10 apart and a click can land on one button at most.
        rt.anchoredPosition = {static_cast<float>((i % 6) * 80 - 200), static_cast<float>((i / 6) * 80 - 400)};
        rt.sizeDelta = {70, 70};
        o.addComponent<Image>();
        o.addComponent<Button>().onClick.addListener([&clicks] { ++clicks; });
    }
    // (310, 480) is the centre of button 33, behind the 32 before it in the walk.
    for (auto _ : state) benchmark::DoNotOptimize(clickAt(w, {310, 480}));
    // Reported as 0 or 1, since the raw count would grow with the iterations; 1 shows that a click
    // reached a listener.
    state.counters["clicked"] = clicks > 0;
}
BENCHMARK(BM_ClickMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
