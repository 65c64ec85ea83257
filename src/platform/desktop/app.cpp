#include "platform/desktop/app.h"

#include <SDL.h>

#include <cstdio>

#include "platform/desktop/audio_device.h"
#include "platform/desktop/sdl_input.h"
#include "platform/gles/gl.h"
#include "platform/gles/render_surface.h"
#include "platform/log.h"

namespace engine::desktop {

namespace {

double seconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// The window's side of a session: its events, sizes, pacing and screenshot; the rest is
// the front end's session (FrontendSession), torn down before the devices it uses.
class Session {
public:
    Session(Window& window, World& world, const FrontendOptions& options)
        : window_(window),
          world_(world),
          options_(options),
          surface_([&window] { window.swap(); }),
          core_(world, options, surface_, audio_, input_) {}
    int run(const ArtLibrary& art);

private:
    void syncSize();
    void pollEvents();
    void handle(const SDL_Event& e);
    void loseFocus();
    void pace(double frameStart);
    void playbackKey(const SDL_KeyboardEvent& key);

    Window& window_;
    World& world_;
    const FrontendOptions& options_;
    gles::RenderSurface surface_;
    AudioDevice audio_;
    SdlInput input_;
    FrontendSession core_;
    bool running_ = true;
    bool vsyncPaces_ = true;  // until swaps turn out not to wait
    int quickSwaps_ = 0;
    bool toldOver_ = false;  // the replay shown has ended, and the log said so
};

void Session::syncSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    window_.drawableSize(w, h);
    window_.windowSize(ww, wh);
    if (w <= 0 || h <= 0) return;
    input_.setGeometry(ww, wh, w, h);
    core_.resize(w, h);
}

void Session::loseFocus() {
    // Scripted and bot runs play on regardless; the record is committed either way.
    if (!options_.interactive()) {
        commitRecord(world_);
        return;
    }
    if (core_.pause()) logLine("window: focus lost; game time stops until it returns");
}

void Session::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: running_ = false; return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: loseFocus(); return;
        case SDL_APP_DIDENTERFOREGROUND: core_.resume(); return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: loseFocus(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: core_.resume(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    syncSize();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (core_.paused()) {
                        surface_.redraw();
                        surface_.present();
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
    while (core_.paused() && running_) {
        if (SDL_WaitEventTimeout(&e, 250)) handle(e);
    }
}

void Session::pace(double frameStart) {
    // Vsync paces the window; without it (or below the display's rate) sleep the rest of
    // the frame. Fixed-step runs without vsync go as fast as they can.
    const int refresh = window_.refreshRate();
    const double now = seconds();
    if (options_.fixedStep <= 0 && vsyncPaces_ && window_.vsync()) {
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
        if (vsync || options_.fixedStep > 0) return;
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
    ReplayPace& pace = core_.pace();
    const double before = pace.speed();
    switch (key.keysym.sym) {
        case SDLK_RIGHT:
        case SDLK_f: pace.faster(); break;
        case SDLK_LEFT: pace.slower(); break;
        case SDLK_SPACE:
            pace.toggleHold();
            logLine(pace.held() ? "replay: paused (Space goes on)" : "replay: playing");
            return;
        default: return;
    }
    if (pace.speed() != before) logLine("replay: " + std::to_string(static_cast<int>(pace.speed())) + "x speed");
}

int Session::run(const ArtLibrary& art) {
    std::vector<std::string> errors;
    const FrontendSession::Platform platform{window_.refreshRate(), false, 1, [this] {
                                                 world_.screen().dpi = window_.dpi();
                                                 syncSize();
                                             }};
    if (!core_.start(art, platform, errors)) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (options_.frameWatcher) surface_.system().watchFrames(options_.frameWatcher);

    while (running_ && !core_.done()) {
        pollEvents();
        if (!running_) break;
        const double start = seconds();
        core_.frame(core_.step(start, window_.refreshRate()));
        input_.followTextWanted(world_.input());
        if (!toldOver_ && core_.pace().over()) {
            toldOver_ = true;
            logLine("replay: over; close the window to leave");
        }
        const bool lastFrame = options_.frames >= 0 && core_.frames() >= options_.frames;
        if (lastFrame && !options_.screenshot.empty()) break;  // taken below, before the swap
        surface_.present();
        pace(start);
    }

    int code = 0;
    if (!options_.screenshot.empty()) {
        // Normally the last frame is still unshown; after a closed window, draw it again.
        std::string error = "no frame was drawn";
        gles::RenderSystem& system = surface_.system();
        bool ok = core_.frames() > 0 && system.captureNow(options_.screenshot, &error);
        if (!ok && core_.frames() > 0) {
            system.redraw();
            ok = system.captureNow(options_.screenshot, &error);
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

int Desktop::run(World& world, const ArtLibrary& art, const FrontendOptions& options) {
    if (!window_.isOpen()) return 1;
    Session session(window_, world, options);
    return session.run(art);
}

}  // namespace engine::desktop
