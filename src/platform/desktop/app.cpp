#include "platform/desktop/app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/desktop/audio_device.h"
#include "platform/desktop/sdl_input.h"
#include "platform/focus.h"
#include "platform/gles/baked_art.h"
#include "platform/gles/render_system.h"
#include "platform/gles/renderer.h"
#include "platform/log.h"

namespace engine::desktop {

namespace {

constexpr double kFixedStep = 1.0 / 60.0;

double seconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// Everything one session needs, torn down in the right order when it ends.
class Session {
public:
    Session(Window& window, World& world, const RunOptions& options)
        : window_(window), world_(world), options_(options), system_(renderer_) {}
    ~Session();
    int run(const ArtLibrary& art);

private:
    void syncSize();
    void pollEvents();
    void handle(const SDL_Event& e);
    void loseFocus();
    void regainFocus();
    void pace(double frameStart);
    int playBack(double realSeconds);
    void playbackKey(const SDL_KeyboardEvent& key);

    Window& window_;
    World& world_;
    const RunOptions& options_;
    gles::Renderer renderer_;
    gles::RenderSystem system_;
    Mixer mixer_;
    AudioDevice audio_;
    AudioSystem* sound_ = nullptr;
    SdlInput input_;
    long long frame_ = 0;
    bool running_ = true;
    bool paused_ = false;
    bool resetClock_ = true;
    bool vsyncPaces_ = true;  // until swaps turn out not to wait
    int quickSwaps_ = 0;
    int width_ = 0, height_ = 0;
    ReplayPlayer* player_ = nullptr;  // when showing a replay
    ReplayPace pace_;
};

Session::~Session() {
    world_.setInputHook(nullptr);
    system_.detach();
    audio_.close();
    if (sound_ && sound_->mixer() == &mixer_) sound_->attachMixer(nullptr);
}

void Session::syncSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    window_.drawableSize(w, h);
    window_.windowSize(ww, wh);
    if (w <= 0 || h <= 0) return;
    input_.setGeometry(ww, wh, w, h);
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    // A replay keeps the screen it was recorded on: its touches are in those pixels.
    if (!options_.playingBack()) world_.screen().setSize(w, h);
    system_.setTargetSize(w, h);
}

void Session::loseFocus() {
    // Scripted and bot runs play on regardless; the record is committed either way.
    if (!options_.interactive()) {
        commitRecord(world_);
        return;
    }
    if (paused_) return;
    input_.releaseAll(world_.input());
    focusLost(world_, mixer_, [this] {
        window_.swap();
        system_.presented();
    });
    paused_ = true;
    logLine("window: focus lost; game time stops until it returns");
}

void Session::regainFocus() {
    if (!paused_ || !options_.interactive()) return;
    paused_ = false;
    focusRegained(world_, mixer_);
    resetClock_ = true;
}

void Session::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: running_ = false; return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: loseFocus(); return;
        case SDL_APP_DIDENTERFOREGROUND: regainFocus(); return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: loseFocus(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: regainFocus(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    syncSize();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (paused_) {
                        system_.redraw();
                        window_.swap();
                        system_.presented();
                    }
                    break;
                default: break;
            }
            return;
        case SDL_KEYDOWN:
            if (options_.playingBack()) {
                playbackKey(e.key);
                return;
            }
            [[fallthrough]];
        default:
            // Scripted and bot runs must not hear the real mouse: they replay exactly.
            if (options_.interactive()) input_.handle(e, world_.input());
            return;
    }
}

void Session::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Paused: sleep on the event queue instead of spinning.
    while (paused_ && running_) {
        if (SDL_WaitEventTimeout(&e, 250)) handle(e);
    }
}

void Session::pace(double frameStart) {
    // Vsync paces the window; without it (or below the display's rate) sleep the rest of
    // the frame. Fixed-step runs without vsync go as fast as they can.
    const int refresh = window_.refreshRate();
    const double now = seconds();
    if (!options_.fixedStep && vsyncPaces_ && window_.vsync()) {
        // Some displays accept a swap interval and never wait: notice, and pace by sleeping.
        quickSwaps_ = now - frameStart < 0.5 / refresh ? quickSwaps_ + 1 : 0;
        if (quickSwaps_ > 60) {
            vsyncPaces_ = false;
            logLine("display: buffer swaps do not wait for the screen; frames are paced by the clock");
        }
    }
    const bool vsync = vsyncPaces_ && window_.vsync();
    int target = world_.app().targetFrameRate;
    if (target <= 0) {
        if (vsync || options_.fixedStep) return;
        target = refresh;
    } else if (vsync && target >= refresh) {
        return;
    }
    const double due = frameStart + 1.0 / target;
    const double left = due - now;
    if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    while (seconds() < due) {
    }
}

void Session::playbackKey(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    const double before = pace_.speed();
    switch (key.keysym.sym) {
        case SDLK_RIGHT:
        case SDLK_f: pace_.faster(); break;
        case SDLK_LEFT: pace_.slower(); break;
        case SDLK_SPACE:
            pace_.toggleHold();
            logLine(pace_.held() ? "replay: paused (Space goes on)" : "replay: playing");
            return;
        default: return;
    }
    if (pace_.speed() != before) logLine("replay: " + std::to_string(static_cast<int>(pace_.speed())) + "x speed");
}

// Returns how many recorded frames it played.
int Session::playBack(double realSeconds) {
    const bool wasOver = pace_.over();
    const int played = pace_.advance(realSeconds, *player_);
    if (pace_.over() && !wasOver) logLine("replay: over; close the window to leave");
    return played;
}

int Session::run(const ArtLibrary& art) {
    std::vector<std::string> errors;
    {
        // (The bake's bytes go once the renderer holds them, not at the end of the session.)
        std::vector<uint8_t> baked;
        if (!options_.bakedArt.empty()) baked = gles::BakedArt::load(options_.bakedArt, errors);
        if (!renderer_.init(art, errors, baked.empty() ? nullptr : &baked)) {
            for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
    }
    for (const auto& e : errors) logLine(e);

    sound_ = world_.system<AudioSystem>();
    std::string audioError;
    if (audio_.open(mixer_, &audioError)) {
        if (sound_) {
            sound_->attachMixer(&mixer_);
            mixer_.setGlobalVolume(sound_->globalVolume());
        }
    } else {
        logLine("sound: no audio device (" + audioError + "); the game runs silent");
    }

    Application& app = world_.app();
    app.platform = "desktop";
    app.focused = true;
    world_.screen().refreshRate = window_.refreshRate();
    world_.screen().dpi = window_.dpi();
    syncSize();

    // The scene is in place after a frame of no time; frame 0 of the run (and of the
    // script) is its first real frame.
    if (options_.playingBack()) {
        player_ = &options_.playback.start(world_);
    } else {
        // The window's clock: a stalled window advances a run by one step, not a burst.
        // (A replay plays its recorded steps as they are.)
        world_.setLiveClock(!options_.fixedStep);
        world_.loadScene(options_.scene);
        world_.frame(0);
    }
    system_.attach(world_);
    if (!options_.playingBack())
        world_.setInputHook([this](World& w) {
            options_.script.apply(frame_, w.input());
            if (options_.driver) options_.driver(w, frame_);
        });
    if (options_.frameWatcher) system_.watchFrames(options_.frameWatcher);

    double last = seconds();
    while (running_ && !app.quitRequested && (options_.frames < 0 || frame_ < options_.frames)) {
        pollEvents();
        if (!running_) break;
        double start = seconds();
        if (resetClock_) {
            last = start - 1.0 / std::max(1, window_.refreshRate());
            resetClock_ = false;
        }
        double dt = options_.fixedStep ? kFixedStep : start - last;
        last = start;
        if (options_.playingBack()) {
            // Nothing new to show (paused, over, or between recorded frames): draw it again.
            if (playBack(dt) == 0) system_.redraw();
        } else {
            world_.frame(dt);
        }
        ++frame_;
        bool lastFrame = options_.frames >= 0 && frame_ >= options_.frames;
        if (lastFrame && !options_.screenshot.empty()) break;  // taken below, before the swap
        window_.swap();
        system_.presented();
        pace(start);
    }

    int code = 0;
    if (!options_.screenshot.empty()) {
        // Normally the last frame is still unshown; after a closed window, draw it again.
        std::string error = "no frame was drawn";
        bool ok = frame_ > 0 && system_.captureNow(options_.screenshot, &error);
        if (!ok && frame_ > 0) {
            system_.redraw();
            ok = system_.captureNow(options_.screenshot, &error);
        }
        if (!ok) {
            std::fprintf(stderr, "vorsilt play: no screenshot: %s\n", error.c_str());
            code = 1;
        }
    }
    commitRecord(world_);
    gles::checkGlErrors("shutdown");
    return code;
}

}  // namespace

Desktop::~Desktop() {
    window_.close();
    SDL_Quit();  // the event and timer subsystems SDL started along the way
}

bool Desktop::open(const WindowOptions& options, std::string* error) { return window_.open(options, error); }

int Desktop::run(World& world, const ArtLibrary& art, const RunOptions& options) {
    if (!window_.isOpen()) return 1;
    Session session(window_, world, options);
    return session.run(art);
}

}  // namespace engine::desktop
