// What the flash report costs a frame. BM_FlashMeter: the measure alone on the reduced
// picture `play --flash-report` reads (67 x 120 from a 540 x 960 window), fed a busy
// picture: a fifth of it blinking, dots drifting over the rest. BM_FlashReadback: in a
// 540 x 960 window, 2,000 sprites drawn and shown each frame, without and with the
// report's GPU reduction, read-back and measure, so the difference is the report's price.
//
// The readback needs a display: run under `scripts/virtual-display` with
// LIBGL_ALWAYS_SOFTWARE=1 for the reference numbers (bench/results-flash.txt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash_meter.h"
#include "platform/random.h"

#ifdef VORSILT_HAVE_DESKTOP
#include "busy_world.h"
#include "platform/art.h"
#include "platform/desktop/window.h"
#include "platform/gles/reduced_readback.h"
#include "platform/gles/renderer.h"
#include "platform/render_model.h"
#endif

using namespace engine;

namespace {

// A frame of the busy picture at frame `f`.
void paint(std::vector<uint8_t>& px, int w, int h, int f) {
    Random r(static_cast<uint64_t>(f) * 7919u + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            const bool blinking = y < h / 5;
            const uint8_t v = blinking ? ((f / 4) % 2 ? 250 : 10) : 200;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    for (int i = 0; i < 60; ++i) {  // dots that move a little every frame
        const int x = (i * 37 + f) % w, y = h / 5 + (i * 53 + f / 2) % (h - h / 5);
        uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        p[0] = static_cast<uint8_t>(r.range(0, 255));
        p[1] = p[2] = 20;
    }
}

void BM_FlashMeter(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    constexpr int kFrames = 240;  // a loop of pictures made up front
    std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(static_cast<std::size_t>(w * h * 4)));
    for (int f = 0; f < kFrames; ++f) paint(frames[static_cast<std::size_t>(f)], w, h, f);
    FlashMeter meter;
    std::size_t f = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        meter.addFrame(frames[f].data(), w, h, 4, 1.0 / 60);
        f = (f + 1) % kFrames;
    }
    // The time a frame as a share of a 60 fps frame (1/60 s), in percent.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["pct_of_60fps_frame"] = 100.0 * 60.0 * seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["violations"] = meter.violations();
}
BENCHMARK(BM_FlashMeter)->Args({67, 120})->Args({135, 240})->Unit(benchmark::kMicrosecond);

#ifdef VORSILT_HAVE_DESKTOP

constexpr int kWidth = 540, kHeight = 960, kSprites = 2000;

// Arg 0: draw and show only; arg 1: and the flash report's reduction, read-back and measure.
void BM_FlashReadback(benchmark::State& state) {
    desktop::Window window;
    desktop::WindowOptions o;
    o.title = "vorsilt bench (flash report)";
    o.vsync = false;
    o.resizable = false;
    std::string error;
    int dw = 0, dh = 0;
    if (!window.open(o, &error) || (window.drawableSize(dw, dh), dw != kWidth || dh != kHeight)) {
        state.SkipWithError(("no 540 x 960 window: " + error).c_str());
        return;
    }
    {
        ArtLibrary art;
        art.add(bench::dotArt());
        gles::Renderer renderer;
        std::vector<std::string> errors;
        if (!renderer.init(art, errors)) {
            state.SkipWithError("renderer did not start");
            return;
        }
        const std::string name = "bench_dot";
        DrawList list;
        list.screenWidth = kWidth;
        list.screenHeight = kHeight;
        list.orthographicSize = 8;
        list.background = {0.9f, 0.9f, 0.95f, 1};
        list.items.resize(kSprites);
        Random r(3);
        for (int i = 0; i < kSprites; ++i) {
            DrawItem& d = list.items[static_cast<std::size_t>(i)];
            d.name = &name;
            d.serial = static_cast<uint64_t>(i);
            d.size = {0.25f, 0.25f};
            d.transform = {{0.25f, 0, 0, 0.25f, r.range(-4.5f, 4.5f), r.range(-8.0f, 8.0f)}};
            d.color = {1, 1, 1, 1};
        }
        const bool report = state.range(0) == 1;
        gles::ReducedReadback readback;
        FlashMeter meter;
        std::vector<uint8_t> small;
        int frame = 0;
        for (auto _ : state) {
            for (std::size_t i = 0; i < list.items.size(); ++i) {
                float* m = list.items[i].transform.m;
                m[5] += 0.05f;
                if (m[5] > 8) m[5] = -8;
            }
            list.background = (++frame / 8) % 2 ? Color{0.9f, 0.9f, 0.95f, 1} : Color{0.1f, 0.1f, 0.15f, 1};
            renderer.draw(list, gles::PostSettings{}, kWidth, kHeight);
            if (report) {
                int w = 0, h = 0;
                if (readback.read(kWidth, kHeight, 64, small, w, h)) meter.addFrame(small.data(), w, h, 4, 1.0 / 60);
            }
            window.swap();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        if (report) state.counters["measured_frames"] = static_cast<double>(meter.frames());
    }
}
BENCHMARK(BM_FlashReadback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#endif

}  // namespace
