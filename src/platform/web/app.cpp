#include "platform/web/app.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/focus.h"
#include "platform/gles/baked_art.h"
#include "platform/gles/render_system.h"
#include "platform/gles/renderer.h"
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

}  // namespace

// One game on the page: what the desktop's session holds, fed by the browser's events.
class Session {
public:
    Session(World& world, PageOptions options) : world_(world), system_(renderer_), options_(options) {}
    ~Session();

    bool start(const ArtLibrary& art, const std::string& scene);
    bool frame(double nowMs);

    // ---- from the page's listeners ----
    void touch(int phase, double id, double x, double y);
    void mouse(int phase, double x, double y);
    void key(const char* name, bool down);
    void setActive(bool active);
    void resize();
    void storageKept(int kept) { world_.app().storageKept = kept; }
    void renderAudio(float* out, int frames) { mixer_.render(out, frames); }
    std::string state();
    std::string where(const char* name);
    // The main thread's time in frames so far: stepping, drawing and submitting to WebGL.
    double workMs() const { return workMs_; }
    long long frames() const { return frames_; }
    double benchCommit(int value, bool durable);

private:
    Vec2 toPixels(double x, double y) const { return map_.toPixels(static_cast<float>(x), static_cast<float>(y)); }
    void releaseAll();
    void openAudio();
    void tellPhone();

    World& world_;
    gles::Renderer renderer_;
    gles::RenderSystem system_;
    PageOptions options_;
    double workMs_ = 0;
    Mixer mixer_;
    AudioSystem* sound_ = nullptr;
    bool audioTried_ = false;
    bool musicWaiting_ = true;
    PixelMapping map_;
    int width_ = 0, height_ = 0;
    bool paused_ = false;
    bool resetClock_ = true;
    double lastMs_ = 0;
    long long frames_ = 0;
    std::string shownScene_;
    bool runLive_ = false;
    long long runsEnded_ = 0;
    int edgeColour_ = -1;
    ReplayPlayer* player_ = nullptr;  // when showing a replay
    ReplayPace pace_;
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
    std::vector<std::string> keysDown_;
};

Session::~Session() {
    world_.setInputHook(nullptr);
    system_.detach();
    if (sound_ && sound_->mixer() == &mixer_) sound_->attachMixer(nullptr);
}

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
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    // A replay keeps the screen it was recorded on: its touches are in those pixels.
    if (!player_) world_.screen().setSize(w, h);
    system_.setTargetSize(w, h);
}

bool Session::start(const ArtLibrary& art, const std::string& scene) {
    std::vector<std::string> errors;
    std::vector<uint8_t> baked;
    if (!options_.bakedArt.empty()) baked = gles::BakedArt::load({options_.bakedArt}, errors);
    if (!renderer_.init(art, errors, baked.empty() ? nullptr : &baked)) {
        for (const auto& e : errors) logLine(e);
        return false;
    }
    for (const auto& e : errors) logLine(e);

    // The mixer plays from the start; the page's audio output that it feeds comes after
    // the first frame (openAudio).
    sound_ = world_.system<AudioSystem>();
    if (sound_) {
        sound_->attachMixer(&mixer_);
        mixer_.setGlobalVolume(sound_->globalVolume());
    }

    Application& app = world_.app();
    app.platform = "web";
    app.focused = true;
    // The animation frames' clock: a stalled page advances a run by one step, not a burst.
    if (options_.fixedStep <= 0) world_.setLiveClock(true);
    world_.screen().refreshRate = 60;
    resize();

    if (options_.playback) {
        player_ = &options_.playback(world_);
    } else {
        if (!scene.empty()) world_.loadScene(scene);
        world_.frame(0);
    }
    system_.attach(world_);
    pageListen();
    return true;
}

bool Session::frame(double nowMs) {
    // Hidden pages get no animation frames; a visible page without focus still does,
    // and stands still like a minimised window.
    if (paused_) return true;
    if (world_.app().quitRequested) return false;
    if ((frames_ & 31) == 0) resize();  // cheap, and catches what no event reports
    if (resetClock_) {
        lastMs_ = nowMs - 1000.0 / 60.0;
        resetClock_ = false;
    }
    // The engine takes a stall as one step; the clock restart above keeps time away out of it.
    const double dt = options_.fixedStep > 0 ? options_.fixedStep : std::max(0.0, (nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
    // Opening Web Audio takes a while, and nothing sounds before the player's first touch
    // (browsers start sound from a gesture): it waits until the first frame is on the screen.
    if (frames_ == 1 && !audioTried_) openAudio();
    // Music loops waiting to be made (main.cpp asks for that): a track a frame once the
    // first frame is shown; the menu's music starts when its loop is done.
    if (frames_ >= 1 && musicWaiting_) musicWaiting_ = sound_ && sound_->makeWaitingMusic();
    const double workStart = emscripten_get_now();
    if (player_) {
        // Nothing new to show (between recorded frames, or over): draw it again. Two
        // seconds after the end the page goes back to the game.
        if (pace_.advance(dt, *player_) == 0) system_.redraw();
        if (pace_.over() && ++overFrames_ == 120) leave();
    } else {
        world_.frame(dt);
    }
    system_.presented();  // the browser shows the canvas when this callback returns
    workMs_ += emscripten_get_now() - workStart;
    ++frames_;
    if (world_.scene().name() != shownScene_) {
        shownScene_ = world_.scene().name();
        vorsilt_js_scene_shown(shownScene_.c_str(), shownScene_ == replayRunHooks().runScene ? 1 : 0);
    }
    tellPhone();
    if (frames_ % 600 == 0) pageSyncFiles();  // files written since (replays) reach storage
    return true;
}

// What the phone hears of the game: whether a run is live (it holds the screen on), the
// background's colour (it fills the screen's edges around the 9:16 view), and a run that
// ended by itself (a moment to ask the browser to keep the record).
void Session::tellPhone() {
    const auto* recorder = world_.system<ReplayRecorder>();
    const bool live = !paused_ && recorder && recorder->recording() && world_.timeScale() > 0;
    if (live != runLive_) {
        runLive_ = live;
        vorsilt_js_run_live(live ? 1 : 0);
    }
    if (recorder && recorder->runsRecorded() > runsEnded_) {
        runsEnded_ = recorder->runsRecorded();
        if (!recorder->recording() && recorder->replay().ended) vorsilt_js_run_finished();
    }
    if ((frames_ & 7) != 1) return;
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

void Session::openAudio() {
    audioTried_ = true;
    std::string why;
    if (pageAudioOpen(Mixer::kSampleRate, &why)) return;
    logLine("sound: no audio output (" + why + "); the game runs silent");
    if (sound_ && sound_->mixer() == &mixer_) sound_->attachMixer(nullptr);
    mixer_.stopAll();
}

void Session::touch(int phase, double id, double x, double y) {
    if (paused_) return;
    if (player_) {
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
    if (paused_ || touchDown_) return;
    if (player_) {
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
    if (paused_) return;
    const std::string k = name;
    if (player_) {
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
    const bool held = std::find(keysDown_.begin(), keysDown_.end(), k) != keysDown_.end();
    if (down == held) return;  // key repeat
    in.setKey(k, down);
    if (down) keysDown_.push_back(k);
    else std::erase(keysDown_, k);
}

void Session::releaseAll() {
    Input& in = world_.input();
    in.cancelAllFingers();
    touchDown_ = mouseDown_ = false;
    for (const std::string& k : keysDown_) in.setKey(k, false);
    keysDown_.clear();
}

void Session::setActive(bool on) {
    if (!on) {
        if (paused_) {
            commitRecord(world_);  // a page hide after a blur: commit again, it costs nothing
            pageSyncFiles();
            return;
        }
        releaseAll();
        if (runLive_) {
            runLive_ = false;
            vorsilt_js_run_live(0);
        }
        focusLost(world_, mixer_, [this] { system_.presented(); });
        pageSyncFiles();
        paused_ = true;
        logLine("page: hidden or unfocused; game time stops until it returns");
        return;
    }
    if (!paused_) return;
    paused_ = false;
    focusRegained(world_, mixer_);
    resetClock_ = true;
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

bool Page::start(World& world, const ArtLibrary& art, const std::string& scene, PageOptions options) {
    session_ = std::make_unique<Session>(world, options);
    active = session_.get();
    if (!session_->start(art, scene)) {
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
