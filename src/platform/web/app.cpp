#include "platform/web/app.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/audio_source.h"
#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/gles/render_surface.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/store.h"
#include "platform/view_fit.h"
#include "platform/web/page.h"

namespace engine::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kArea = "#area";  // the page less its safe-area insets
constexpr float kAspectW = 9, kAspectH = 16;

Session* active = nullptr;  // the page's one session, for the browser's callbacks

// The page's sound output: the mixer's blocks go to Web Audio (library_vorsilt.js pulls
// them through vorsilt_audio_render).
class PageAudio final : public AudioSink {
public:
    bool open(Mixer&, std::string* why) override {
        std::string reason;
        if (pageAudioOpen(Mixer::kSampleRate, &reason)) return true;
        if (why) *why = "no audio output (" + reason + ")";
        return false;
    }
};

}  // namespace

// One game on the page: the browser's events, sizes and clock fed to the front end's
// session (FrontendSession), and what the page and the phone hear of the game.
class Session final : public HeldInput {
public:
    Session(World& world, FrontendOptions options)
        : world_(world), options_(std::move(options)), core_(world, options_, surface_, audio_, *this) {}

    bool start(const ArtLibrary& art);
    bool frame(double nowMs);

    // ---- from the page's listeners ----
    void touch(int phase, double id, double x, double y);
    void mouse(int phase, double x, double y);
    void key(const char* name, bool down);
    void setActive(bool active);
    void resize();
    void storageKept(int kept) { world_.app().storageKept = kept; }
    void renderAudio(float* out, int frames) { core_.mixer().render(out, frames); }
    std::string state();
    std::string where(const char* name);
    // The main thread's time in frames so far: stepping, drawing and submitting to WebGL.
    double workMs() const { return workMs_; }
    long long frames() const { return core_.frames(); }
    double benchCommit(int value, bool durable);

private:
    Vec2 toPixels(double x, double y) const { return map_.toPixels(static_cast<float>(x), static_cast<float>(y)); }
    void fingersLifted() override { touchDown_ = mouseDown_ = false; }
    void tellPhone();

    World& world_;
    const FrontendOptions options_;
    gles::RenderSurface surface_;
    PageAudio audio_;
    FrontendSession core_;
    double workMs_ = 0;
    bool musicWaiting_ = true;
    PixelMapping map_;
    std::string shownScene_;
    bool runLive_ = false;
    long long runsEnded_ = 0;
    int edgeColour_ = -1;
    Input::TextWanted typing_;  // as the page was last told
    int overFrames_ = 0;  // frames shown since the replay ended
    bool left_ = false;
    void leave() {
        if (left_ || !options_.leave) return;
        left_ = true;
        options_.leave();
    }
    // The game has one finger: the first touch down, until it lifts. Others are ignored,
    // so a second finger never moves the ship.
    bool touchDown_ = false;
    double touchId_ = 0;
    bool mouseDown_ = false;
};

void Session::resize() {
    double areaW = 0, areaH = 0;
    emscripten_get_element_css_size(kArea, &areaW, &areaH);
    const Rect fit = fitAspect(static_cast<float>(areaW), static_cast<float>(areaH), kAspectW, kAspectH);
    if (fit.width < 1 || fit.height < 1) return;
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int w = std::max(1, static_cast<int>(std::lround(fit.width * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(fit.height * ratio)));
    emscripten_set_element_css_size(kCanvas, fit.width, fit.height);
    map_.set(fit.width, fit.height, w, h);
    world_.screen().dpi = static_cast<float>(96.0 * ratio);
    if (core_.resize(w, h)) emscripten_set_canvas_element_size(kCanvas, w, h);
}

bool Session::start(const ArtLibrary& art) {
    std::vector<std::string> errors;
    // The page's audio output comes after the first frame (frame()); the mixer plays from the start.
    if (!core_.start(art, {60, true, 1000, [this] { resize(); }}, errors)) {
        for (const auto& e : errors) logLine(e);
        return false;
    }
    pageListen();
    return true;
}

bool Session::frame(double nowMs) {
    // Hidden pages get no animation frames; a visible page without focus still does,
    // and stands still like a minimised window.
    if (core_.paused()) return true;
    if (core_.done()) return false;
    if ((core_.frames() & 31) == 0) resize();  // cheap, and catches what no event reports
    // The engine takes a stall as one step; the clock restarts after a pause, so time away
    // never reaches it.
    const double dt = core_.step(nowMs, 60);
    // Opening Web Audio takes a while, and nothing sounds before the player's first touch
    // (browsers start sound from a gesture): it waits until the first frame is on the screen.
    if (core_.frames() == 1) core_.openAudio();
    // Music loops waiting to be made (main.cpp asks for that): a track a frame once the
    // first frame is shown; the menu's music starts when its loop is done.
    if (core_.frames() >= 1 && musicWaiting_) musicWaiting_ = core_.sound() && core_.sound()->makeWaitingMusic();
    const double workStart = emscripten_get_now();
    core_.frame(dt);
    // Two seconds after a replay's end the page goes back to the game.
    if (core_.pace().over() && ++overFrames_ == 120) leave();
    surface_.present();  // the browser shows the canvas when this callback returns
    workMs_ += emscripten_get_now() - workStart;
    if (world_.scene().name() != shownScene_) {
        shownScene_ = world_.scene().name();
        vorsilt_js_scene_shown(shownScene_.c_str(), shownScene_ == replayRunHooks().runScene ? 1 : 0);
    }
    tellPhone();
    if (core_.frames() % 600 == 0) pageSyncFiles();  // files written since (replays) reach storage
    return true;
}

// What the phone hears of the game: whether a run is live (it holds the screen on), the
// background's colour (it fills the screen's edges around the 9:16 view), a run that
// ended by itself (a moment to ask the browser to keep the record), and whether a text
// field wants typing (its keyboard opens; the frame after the tap that focused the field,
// still within the browser's transient activation from that tap).
void Session::tellPhone() {
    if (const Input::TextWanted typing = world_.input().textWanted(); typing != typing_) {
        typing_ = typing;
        vorsilt_js_text_wanted(typing.on ? 1 : 0, typing.numeric ? 1 : 0, typing.limit);
    }
    const auto* recorder = world_.system<ReplayRecorder>();
    const bool live = !core_.paused() && recorder && recorder->recording() && world_.timeScale() > 0;
    if (live != runLive_) {
        runLive_ = live;
        vorsilt_js_run_live(live ? 1 : 0);
    }
    if (recorder && recorder->runsRecorded() > runsEnded_) {
        runsEnded_ = recorder->runsRecorded();
        if (!recorder->recording() && recorder->replay().ended) vorsilt_js_run_finished();
    }
    if ((core_.frames() & 7) != 1) return;
    if (const Camera* camera = Camera::main(world_)) {
        const auto byte = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
        const Color& c = camera->backgroundColor;
        const int rgb = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        if (rgb != edgeColour_) {
            edgeColour_ = rgb;
            vorsilt_js_edge_colour(rgb);
        }
    }
}

void Session::touch(int phase, double id, double x, double y) {
    if (core_.paused()) return;
    if (core_.player()) {
        if (phase == 0) leave();
        return;
    }
    Input& in = world_.input();
    if (phase == 0) {
        if (touchDown_ || mouseDown_) return;
        touchDown_ = true;
        touchId_ = id;
        pageAudioResume();
        in.fingerDown(0, toPixels(x, y));
        return;
    }
    if (!touchDown_ || id != touchId_) return;
    in.fingerMove(0, toPixels(x, y));
    if (phase >= 2) {
        touchDown_ = false;
        if (phase == 2) in.fingerUp(0);
        else in.cancelAllFingers();
    }
}

void Session::mouse(int phase, double x, double y) {
    if (core_.paused() || touchDown_) return;
    if (core_.player()) {
        if (phase == 0) leave();
        return;
    }
    Input& in = world_.input();
    if (phase == 0) {
        mouseDown_ = true;
        pageAudioResume();
        in.fingerDown(0, toPixels(x, y));
        return;
    }
    if (!mouseDown_) return;
    in.fingerMove(0, toPixels(x, y));
    if (phase == 2) {
        in.fingerUp(0);
        mouseDown_ = false;
    }
}

void Session::key(const char* name, bool down) {
    if (core_.paused()) return;
    const std::string k = name;
    if (core_.player()) {
        if (down && k == "escape") leave();
        return;
    }
    Input& in = world_.input();
    if (k == "backspace") {
        if (down) in.typeBackspace();
        return;
    }
    if (k == "return") {
        if (down) in.typeReturn();
        return;
    }
    if (k.rfind("text:", 0) == 0) {
        in.typeText(k.substr(5));
        return;
    }
    if (down) pageAudioResume();
    if (down == keyHeld(k)) return;  // key repeat
    setKey(in, k, down);
}

void Session::setActive(bool on) {
    if (on) {
        core_.resume();
        return;
    }
    if (runLive_) {
        runLive_ = false;
        vorsilt_js_run_live(0);
    }
    if (core_.pause()) {
        pageSyncFiles();
        logLine("page: hidden or unfocused; game time stops until it returns");
        return;
    }
    commitRecord(world_);  // a page hide after a blur: commit again, it costs nothing
    pageSyncFiles();
}

std::string Session::state() {
    return automationState(world_, [this](Vec2 p) { return map_.toPoints(p); }).dump();
}

std::string Session::where(const char* name) {
    return automationWhere(world_, name, [this](Vec2 p) { return map_.toPoints(p); }).dump();
}

// One changed key committed as a frame's end commits it (durable: as a run's end does);
// the main thread's milliseconds. The page's benchmark only.
double Session::benchCommit(int value, bool durable) {
    if (!options_.bench) return -1;
    Store& store = world_.store();
    const double start = emscripten_get_now();
    store.setInt("benchCommit", value);
    const bool ok = durable ? store.flush() : engine::FrameCommit::run(store);
    const double ms = emscripten_get_now() - start;
    return ok ? ms : -1;
}

// ---- the page ----------------------------------------------------------------------------------

Page::Page() = default;

Page::~Page() {
    active = nullptr;
    session_.reset();
    if (context_) emscripten_webgl_destroy_context(context_);
}

// pre.js makes the context early with these same attributes; this takes it over.
bool Page::open(std::string* error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    // The renderer uses WebGL 2 itself and no extension: turning every one on costs the
    // start a round trip to the browser's GPU process for each.
    attrs.enableExtensionsByDefault = EM_FALSE;
    context_ = static_cast<int>(emscripten_webgl_create_context(kCanvas, &attrs));
    if (context_ <= 0) {
        if (error) *error = "this browser has no WebGL 2";
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    return true;
}

bool Page::start(World& world, const ArtLibrary& art, FrontendOptions options) {
    session_ = std::make_unique<Session>(world, std::move(options));
    active = session_.get();
    if (!session_->start(art)) {
        active = nullptr;
        return false;
    }
    emscripten_request_animation_frame_loop(
        [](double nowMs, void*) -> EM_BOOL { return active && active->frame(nowMs) ? EM_TRUE : EM_FALSE; }, nullptr);
    return true;
}

}  // namespace engine::web

// ---- what the page's script calls ----------------------------------------------------------------

using engine::web::active;

extern "C" {

EMSCRIPTEN_KEEPALIVE void vorsilt_touch(int phase, double id, double x, double y) {
    if (active) active->touch(phase, id, x, y);
}
EMSCRIPTEN_KEEPALIVE void vorsilt_mouse(int phase, double x, double y) {
    if (active) active->mouse(phase, x, y);
}
EMSCRIPTEN_KEEPALIVE void vorsilt_key(const char* name, int down) {
    if (active) active->key(name, down != 0);
}
EMSCRIPTEN_KEEPALIVE void vorsilt_active(int on) {
    if (active) active->setActive(on != 0);
}
// What the browser said of its storage: 1 kept for good, 0 it may be cleared.
EMSCRIPTEN_KEEPALIVE void vorsilt_storage_kept(int kept) {
    if (active) active->storageKept(kept);
}
EMSCRIPTEN_KEEPALIVE void vorsilt_resize() {
    if (active) active->resize();
}
EMSCRIPTEN_KEEPALIVE void vorsilt_audio_render(float* out, int frames) {
    if (active) active->renderAudio(out, frames);
    else std::fill(out, out + 2 * frames, 0.0f);
}
// The test hook's answer; the text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vorsilt_state() {
    static std::string text;
    text = active ? active->state() : std::string("null");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE double vorsilt_work_ms() { return active ? active->workMs() : 0; }
EMSCRIPTEN_KEEPALIVE double vorsilt_frames() { return active ? static_cast<double>(active->frames()) : 0; }
EMSCRIPTEN_KEEPALIVE double vorsilt_bench_commit(int value, int durable) {
    return active ? active->benchCommit(value, durable != 0) : -1;
}

EMSCRIPTEN_KEEPALIVE const char* vorsilt_where(const char* name) {
    static std::string text;
    text = active ? active->where(name) : std::string("null");
    return text.c_str();
}

}  // extern "C"
