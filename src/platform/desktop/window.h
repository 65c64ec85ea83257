#pragma once
// An SDL2 window with an OpenGL ES 3.0 context: resizable, portrait by default, high-DPI
// aware (the framebuffer may have more pixels than the window has points).
#include <string>

struct SDL_Window;

namespace engine::desktop {

struct WindowOptions {
    std::string title = "Vorsilt";
    int width = 540;   // points; shrunk to fit a smaller display, keeping the proportions
    int height = 960;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;
};

// Initialises SDL's video for a window on a real display. SDL falls back to drawing
// off screen when there is none; that counts as no display unless SDL_VIDEODRIVER asks
// for it by name. False with a one-line reason; true leaves video initialised (pair it
// with SDL_QuitSubSystem(SDL_INIT_VIDEO)).
bool initDisplay(std::string* error);

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Initialises SDL's video, opens the window and makes its context current. False with
    // a one-line reason (no display, no ES 3 driver).
    bool open(const WindowOptions& options, std::string* error);
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Framebuffer pixels, and window points.
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    // Whether buffer swaps wait for the display.
    bool vsync() const { return vsync_; }
    int refreshRate() const;  // Hz of the display the window is on (60 when unknown)
    float dpi() const;        // of that display (160 when unknown)
    void swap();
    // Makes this window's context the current one (several windows in one process).
    void makeCurrent();

    SDL_Window* sdl() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    bool ownsVideo_ = false;
};

}  // namespace engine::desktop
