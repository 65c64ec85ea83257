/*
 * Brings up SDL video, opens one window with an OpenGL ES 3.0 context and answers questions about
 * its size and display. open() first closes whatever was open, then takes video, window and
 * context in that order; a failure after video is up goes through close(), so nothing is left half
 * open. close() checks each handle and clears it, so it can run at any stage and more than once.
 * The size and display queries also work with no window, giving zeros or the first display's
 * values.
 */
#include "platform/desktop/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::desktop {

bool initDisplay(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool standIn = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (standIn && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        // SDL counts subsystem starts, so this failure path gives back the one made above; a
        // caller that gets false has nothing to undo.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = "no display: neither an X11 nor a Wayland display is reachable";
        return false;
    }
    return true;
}

Window::~Window() { close(); }

bool Window::open(const WindowOptions& o, std::string* error) {
    close();
    // Touches arrive as touches; the mouse stays the mouse (no doubled fingers).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!initDisplay(error)) return false;
    // Set as soon as video is up, so that close() on the later failure paths releases it exactly
    // once.
    ownsVideo_ = true;
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    int w = o.width, h = o.height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0 && (h > usable.h || w > usable.w)) {
        // A portrait window taller than the screen would open cut off: shrink it whole.
        double s = std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h) / h) * 0.95;
        // For 540x960 on a usable 1366x728, s is min(2.53, 0.758) * 0.95 = 0.720, which gives
        // 389x691. The 0.95 leaves a margin, and max keeps a side from reaching zero.
        w = std::max(1, static_cast<int>(std::floor(w * s)));
        h = std::max(1, static_cast<int>(std::floor(h * s)));
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        // The SDL error is copied before close(), whose own SDL calls could replace it.
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // True only when vsync was asked for and the driver accepted the interval; a refusal does not
    // fail open().
    vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    return true;
}

void Window::close() {
    // The context goes before its window, and both before the video subsystem they depend on.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

void Window::drawableSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

void Window::windowSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
}

int Window::refreshRate() const {
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A negative index means the lookup failed; display 0 is asked instead.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

float Window::dpi() const {
    float d = 0;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &d, nullptr, nullptr) == 0 && d > 0) return d;
    return 160;
}

void Window::makeCurrent() {
    if (window_ && context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace engine::desktop
