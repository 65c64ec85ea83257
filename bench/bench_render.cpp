// The renderer against two yardsticks, side by side in one run, each in its own 540 x 960
// window: N textured 16 x 16 sprites a frame through our renderer (draw list -> batches ->
// GL), through SDL2's own renderer (SDL_RenderCopy each) and as a bare batch (the same
// quads written straight into one buffer, one draw call, the simplest shader). Then a
// busy game frame: a world of 1,200 live bullets (sprite, collider, body, a mover) stepped,
// drawn and shown, with bullets leaving the screen replaced as in play; its CPU column is
// the main thread's time a frame, rendering included.
//
// Needs a display: run under `scripts/virtual-display` with
// LIBGL_ALWAYS_SOFTWARE=1 for the reference numbers (bench/results-render.txt). Without
// one it says so and registers nothing.
#ifdef VORSILT_HAVE_DESKTOP

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/art.h"
#include "platform/camera.h"
#include "platform/desktop/window.h"
#include "platform/gles/atlas.h"
#include "platform/gles/batch.h"
#include "platform/gles/gl.h"
#include "platform/gles/render_system.h"
#include "platform/gles/renderer.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "busy_world.h"

using namespace engine;
using bench::dotArt;
using bench::buildBusyWorld;

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr float kSpritePixels = 16;
constexpr float kOrtho = 8;  // 60 pixels a world unit at 960 pixels high
constexpr float kPixelsPerUnit = kHeight / (2 * kOrtho);

// The sprites' motion, shared by all three: seeded positions drifting and bouncing.
struct Swarm {
    // Measured from the bottom left corner with y pointing up, as in the world and in GL;
    // SdlRenderer has to flip y because SDL counts down from the top.
    std::vector<Vec2> pos, vel;  // pixels, centre of each sprite
    explicit Swarm(int n) {
        // The fixed seed gives swarms of the same size the same start and the same drift, so the
        // contenders draw the same picture after the same number of steps.
        Random r(7);
        pos.resize(static_cast<std::size_t>(n));
        vel.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The 8 pixel margin is half a sprite, so a sprite starts wholly inside the window.
            pos[static_cast<std::size_t>(i)] = {r.range(8.0f, kWidth - 8.0f), r.range(8.0f, kHeight - 8.0f)};
            vel[static_cast<std::size_t>(i)] = {r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f)};
        }
    }
    void step() {
        for (std::size_t i = 0; i < pos.size(); ++i) {
            Vec2& p = pos[i];
            Vec2& v = vel[i];
            p += v;
            // The position is not clamped, just the velocity turned. From x = 9 with v = -2 the
            // sprite lands on 7, v becomes 2, and the next step is back at 9. An overshoot thus
            // lasts one step and stays within the 2 pixels a step can cover.
            if (p.x < 8 || p.x > kWidth - 8) v.x = -v.x;
            if (p.y < 8 || p.y > kHeight - 8) v.y = -v.y;
        }
    }
};

// Opens a window without vsync, which would otherwise cap the frame rate being measured. Returns
// false with the reason in `error`; after a size mismatch the window itself is still open, and its
// owner closes it.
bool openWindow(desktop::Window& w, std::string& error) {
    desktop::WindowOptions o;
    o.title = "vorsilt bench";
    o.vsync = false;
    o.resizable = false;
    if (!w.open(o, &error)) return false;
    int dw = 0, dh = 0;
    w.drawableSize(dw, dh);
    // Opening can succeed and still give another drawable size. Contenders filling different
    // numbers of pixels could not be compared, so that counts as a failure.
    if (dw != kWidth || dh != kHeight) {
        error = "the window did not get 540 x 960 pixels (display too small?)";
        return false;
    }
    return true;
}

// Seconds from an arbitrary starting point: just the difference between two calls means anything.
double now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// One way of drawing the swarm, in its own window.
class Contender {
public:
    // Virtual because the base is the common handle on three kinds of contender. Constructors
    // report failure through `error` and leave the object half built, so `error` must be empty
    // before activate() or frame() is called; destructors must cope with the half-built state.
    virtual ~Contender() = default;
    virtual void activate() = 0;  // make its context current
    virtual void frame() = 0;     // step the swarm, draw, show
    std::string error;
};

// Draws the swarm through the engine's renderer. The draw list is built once in the constructor,
// and a frame rewrites just the two translation numbers of each item.
class Ours final : public Contender {
public:
    Ours(int n, Color tint) : swarm_(n) {
        // The window comes first: its GL context must exist before the renderer can create
        // anything in it.
        if (!openWindow(window_, error)) return;
        art_.add(dotArt());
        std::vector<std::string> errors;
        if (!renderer_.init(art_, errors)) {
            error = "renderer did not start";
            return;
        }
        list_.screenWidth = kWidth;
        list_.screenHeight = kHeight;
        list_.orthographicSize = kOrtho;
        list_.background = {0.05f, 0.07f, 0.12f, 1};
        list_.items.resize(static_cast<std::size_t>(n));
        // 16 pixels at 60 pixels a unit is about 0.267 world units, which covers the same pixels
        // as the 16 x 16 quads of the other two.
        const float size = kSpritePixels / kPixelsPerUnit;
        for (int i = 0; i < n; ++i) {
            DrawItem& d = list_.items[static_cast<std::size_t>(i)];
            // The item keeps a pointer to the member `name_`, so this object must stay where it
            // was built; a copy or a move would leave the list pointing at the old one.
            d.name = &name_;
            d.serial = static_cast<uint64_t>(i);
            d.size = {size, size};
            d.transform = {{size, 0, 0, size, 0, 0}};
            d.color = tint;
        }
    }
    // The renderer lets go of its GL names in whatever context is current: make it its own.
    ~Ours() override { window_.makeCurrent(); }
    void activate() override { window_.makeCurrent(); }
    void frame() override {
        swarm_.step();
        for (std::size_t i = 0; i < list_.items.size(); ++i) {
            float* m = list_.items[i].transform.m;
            // Elements 4 and 5 are the translation. The world's origin is the window's centre: x =
            // 540 becomes (540 - 270) / 60 = 4.5 units, the right edge, and y = 0 becomes -8, the
            // bottom.
            m[4] = (swarm_.pos[i].x - kWidth * 0.5f) / kPixelsPerUnit;
            m[5] = (swarm_.pos[i].y - kHeight * 0.5f) / kPixelsPerUnit;
        }
        renderer_.draw(list_, gles::PostSettings{}, kWidth, kHeight);
        window_.swap();
    }
    int drawCalls() const { return renderer_.stats().drawCalls; }

private:
    // Members are destroyed in reverse order, so declaring the window before the renderer keeps
    // the GL context alive until the renderer has let go of it.
    desktop::Window window_;
    ArtLibrary art_;
    gles::Renderer renderer_;
    DrawList list_;
    const std::string name_ = "bench_dot";
    Swarm swarm_;
};

// Draws the same swarm with one SDL_RenderCopyF a sprite, in a window and renderer made by SDL
// directly instead of through desktop::Window.
class SdlRenderer final : public Contender {
public:
    explicit SdlRenderer(int n) : swarm_(n) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        // Set once the subsystem has started, so the destructor quits it exactly when this
        // object's own init succeeded.
        video_ = true;
        window_ = SDL_CreateWindow("vorsilt bench (SDL renderer)", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                   kHeight, SDL_WINDOW_SHOWN);
        // No vsync flag is passed, to match the other windows. Index -1 lets SDL pick the first
        // driver that fits, so its name is kept below for the benchmark's label.
        r_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!r_) {
            error = SDL_GetError();
            return;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(r_, &info);
        driver = info.name;
        std::vector<uint8_t> pixels(16 * 16 * 4);
        gles::rasterizeSprite(dotArt(), 16, 16, pixels.data(), 16 * 4);
        // On a little-endian machine ABGR8888 lies in memory as the bytes R, G, B, A, the same
        // order BareBatch uploads as GL_RGBA.
        tex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 16, 16);
        SDL_UpdateTexture(tex_, nullptr, pixels.data(), 16 * 4);
        // The pixels are premultiplied: blend them that way.
        SDL_SetTextureBlendMode(tex_, SDL_ComposeCustomBlendMode(
                                          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
    }
    ~SdlRenderer() override {
        // The order matters: destroying a renderer also frees its textures, so the texture goes
        // first, then the renderer, its window and last the subsystem. The checks cover a
        // constructor that stopped early.
        if (tex_) SDL_DestroyTexture(tex_);
        if (r_) SDL_DestroyRenderer(r_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void activate() override {}  // SDL's renderer makes its own context current
    void frame() override {
        swarm_.step();
        // The background of the others in bytes: 0.05, 0.07 and 0.12 times 255 round to 13, 18 and
        // 31.
        SDL_SetRenderDrawColor(r_, 13, 18, 31, 255);
        SDL_RenderClear(r_);
        for (const Vec2& p : swarm_.pos) {
            // SDL wants the top left corner with y pointing down. A sprite centred at y = 8 gets a
            // top of 960 - 8 - 8 = 944 and fills rows 944 to 959, the bottom of the window.
            SDL_FRect dst{p.x - 8, kHeight - p.y - 8, 16, 16};
            SDL_RenderCopyF(r_, tex_, nullptr, &dst);
        }
        SDL_RenderPresent(r_);
    }
    std::string driver;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    bool video_ = false;
    Swarm swarm_;
};

// Positions arrive already in clip space, so the shader has no matrix to apply. The #version line
// must come first in the source, hence no line break after the opening bracket.
const char* kBareVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() { vUv = aUv; gl_Position = vec4(aPos, 0.0, 1.0); }
)";
// GLSL ES gives fragment shaders no default float precision, so it has to be declared. The
// premultiplied texel passes through unchanged.
const char* kBareFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
out vec4 frag;
void main() { frag = texture(uTex, vUv); }
)";

// The lower bound on work: one texture, one program and one draw call, with the quads computed
// straight from the swarm. Buffers and vertex layout are set up once; a frame refills the vertex
// buffer.
class BareBatch final : public Contender {
public:
    explicit BareBatch(int n) : swarm_(n), n_(n) {
        if (!openWindow(window_, error)) return;
        prog_ = gles::buildProgram(kBareVs, kBareFs, &error);
        if (!prog_) return;
        std::vector<uint8_t> pixels(16 * 16 * 4);
        gles::rasterizeSprite(dotArt(), 16, 16, pixels.data(), 16 * 4);
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenVertexArrays(1, &vao_);
        // The vertex array records the attribute layout and the index buffer binding made below,
        // which is why frame() binds the array and never the index buffer.
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glEnableVertexAttribArray(0);
        // A vertex is four floats, 16 bytes: the position at offset 0 and the texture coordinates
        // at offset 8.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        // The indices are 32-bit because 20,000 sprites need 80,000 vertices, past the 65,536 that
        // 16 bits can address.
        std::vector<uint32_t> idx(static_cast<std::size_t>(n) * 6);
        for (uint32_t q = 0; q < static_cast<uint32_t>(n); ++q) {
            // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 starts at vertex
            // 4 and gives 4, 5, 6 and 4, 6, 7.
            const uint32_t v = q * 4, corners[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::copy(std::begin(corners), std::end(corners), &idx[q * 6]);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        verts_.resize(static_cast<std::size_t>(n) * 16);
    }
    ~BareBatch() override {
        // Without a window there is no context to call GL in. If the window opened but a later
        // step failed, the names are still 0, which the glDelete calls ignore.
        if (!window_.isOpen()) return;
        window_.makeCurrent();
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(1, &tex_);
        glDeleteProgram(prog_);
    }
    void activate() override { window_.makeCurrent(); }
    void frame() override {
        swarm_.step();
        // Clip space spans 2 units across the window, so half a sprite, 8 pixels, is 16/540 wide
        // and 16/960 high.
        const float hx = 8.0f * 2 / kWidth, hy = 8.0f * 2 / kHeight;
        float* o = verts_.data();
        for (const Vec2& p : swarm_.pos) {
            const float x = p.x * 2 / kWidth - 1, y = p.y * 2 / kHeight - 1;
            // Corners run counter-clockwise from the bottom left. The bottom edge takes v = 1 and
            // the top v = 0, so the texture's first row is shown at the top, as SDL shows it.
            const float q[16] = {x - hx, y - hy, 0, 1, x + hx, y - hy, 1, 1, x + hx, y + hy, 1, 0, x - hx, y + hy, 0, 0};
            std::copy(std::begin(q), std::end(q), o);
            o += 16;
        }
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.05f, 0.07f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(prog_);
        glUniform1i(glGetUniformLocation(prog_, "uTex"), 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glBindVertexArray(vao_);
        // The array buffer binding is not part of the vertex array's state, so the upload needs it
        // bound here.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * 4), verts_.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, n_ * 6, GL_UNSIGNED_INT, nullptr);
        window_.swap();
    }

private:
    desktop::Window window_;
    GLuint prog_ = 0, tex_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<float> verts_;
    Swarm swarm_;
    int n_;
};

// They take turns in blocks of frames, so a busy machine slows them alike and the
// ratios hold even when the absolute numbers wander.
void BM_Sprites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Ours ours(n, Color::white());
    SdlRenderer sdl(n);
    BareBatch bare(n);
    Ours tinted(n, Color{1.0f, 0.8f, 0.6f, 1});  // for the record: the same with every sprite tinted
    Contender* all[4] = {&ours, &sdl, &bare, &tinted};
    for (Contender* c : all)
        if (!c->error.empty()) {
            state.SkipWithError(c->error.c_str());
            return;
        }
    constexpr int kBlock = 6;
    double seconds[4] = {0, 0, 0, 0};
    long long frames[4] = {0, 0, 0, 0};
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            // The starting contender moves on by one each round: 0, 1, 2, 3, then 1, 2, 3, 0. None
            // of them keeps a fixed place in the order.
            const int i = (k + round) % 4;
            all[i]->activate();
            all[i]->frame();  // untimed: the first frame after a switch settles the driver
            double t0 = now();
            for (int f = 0; f < kBlock; ++f) all[i]->frame();
            seconds[i] += now() - t0;
            frames[i] += kBlock;
        }
        ++round;
    }
    // Computed from the blocks' own timings, since an iteration's time mixes all four contenders
    // and the untimed frames.
    const double fpsOurs = frames[0] / seconds[0], fpsSdl = frames[1] / seconds[1], fpsBare = frames[2] / seconds[2];
    state.counters["fps_ours"] = fpsOurs;
    state.counters["fps_sdl"] = fpsSdl;
    state.counters["fps_bare"] = fpsBare;
    state.counters["fps_ours_tinted"] = frames[3] / seconds[3];
    state.counters["ours_vs_bare"] = fpsOurs / fpsBare;
    state.counters["ours_vs_sdl"] = fpsOurs / fpsSdl;
    state.counters["draws"] = ours.drawCalls();
    state.SetLabel("SDL driver " + sdl.driver);
    // GL keeps errors per context, and another contender's may be current after the last round.
    ours.activate();
    if (!gles::checkGlErrors("bench")) state.SkipWithError("GL error");
}

// ---- a busy game frame --------------------------------------------------------------------------

void BM_BusyFrame(benchmark::State& state) {
    desktop::Window window;
    std::string error;
    if (!openWindow(window, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Locals are destroyed in reverse, so the render system goes first, then the world, the
    // renderer, the art and last the window with its context.
    ArtLibrary art;
    SpriteArt dot = dotArt();
    art.add(dot);
    gles::Renderer renderer;
    std::vector<std::string> errors;
    if (!renderer.init(art, errors)) {
        state.SkipWithError("renderer did not start");
        return;
    }
    World world;
    buildBusyWorld(world, static_cast<int>(state.range(0)));

    gles::RenderSystem system(renderer);
    system.setTargetSize(kWidth, kHeight);
    system.attach(world);
    // Warm-up frames, to keep first-use costs out of the timed loop.
    world.frames(10, 1.0 / 60);
    for (auto _ : state) {
        // Drawing happens inside the world's frame, through the attached system; what is left here
        // is to show the picture and tell the system so.
        world.frame(1.0 / 60);
        window.swap();
        system.presented();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["live_sprites"] = renderer.stats().quads;
    // Detached while both the world and the renderer still exist.
    system.detach();
}

// The renderer's CPU half alone (no display needed): a draw list of N sprites to vertices.
void BM_BuildBatches(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ArtLibrary art;
    art.add(dotArt());
    gles::Atlas atlas;
    std::vector<std::string> errors;
    atlas.build(art, nullptr, 512, errors, 1);
    static const std::string name = "bench_dot";
    DrawList list;
    list.screenWidth = kWidth;
    list.screenHeight = kHeight;
    // Never stepped: the swarm just supplies positions, so the iterations all build from the same
    // list.
    Swarm swarm(n);
    for (int i = 0; i < n; ++i) {
        list.items.emplace_back();
        DrawItem& d = list.items.back();
        d.name = &name;
        const float size = kSpritePixels / kPixelsPerUnit;
        const Vec2 p = swarm.pos[static_cast<std::size_t>(i)];
        d.transform = {{size, 0, 0, size, (p.x - kWidth * 0.5f) / kPixelsPerUnit, (p.y - kHeight * 0.5f) / kPixelsPerUnit}};
    }
    gles::BatchBuilder builder(atlas, nullptr);
    // Kept outside the loop, so the same geometry object is handed to build() again each time.
    gles::FrameGeometry geo;
    for (auto _ : state) {
        builder.build(list, geo);
        benchmark::DoNotOptimize(geo.sprites.data());
    }
    // An inverted rate is seconds per sprite: 1 ms for a list of 20,000 would show as 50 ns.
    state.counters["ns_per_sprite"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildBatches)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Registered only when there is a display to draw on.
const bool registered = [] {
    // Runs during static initialisation, before main, so the benchmarks are registered by the time
    // the library looks for them.
    std::string why;
    if (!desktop::initDisplay(&why)) {
        std::printf("bench_render: %s; the renderer benchmarks are not run\n", why.c_str());
        return false;
    }
    // The display was needed just for the probe. SDL counts subsystem starts, so this gives back
    // the probe's, and SdlRenderer starts video again for itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Real time, because a frame's cost includes waiting for the picture to be drawn and shown,
    // which the thread's CPU time would miss. The long minimum gives the contenders many turns.
    benchmark::RegisterBenchmark("BM_Sprites", BM_Sprites)
        ->Arg(1000)
        ->Arg(5000)
        ->Arg(20000)
        ->UseRealTime()
        ->MinTime(4.0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BusyFrame", BM_BusyFrame)
        ->Arg(300)
        ->Arg(1200)
        ->Arg(5000)
        ->Arg(20000)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

#endif  // VORSILT_HAVE_DESKTOP
