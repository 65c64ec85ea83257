#pragma once
// The renderer as a part of the world's frame: after the late-frame callbacks it takes the
// frame's draw list and effects profile and draws them. It is also the sharing service's
// screenshot source: a picture asked for before the frame is drawn is taken once it is
// (the game asks from an end-of-frame routine, which sees the finished frame at once).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gles/reduced_readback.h"
#include "platform/gles/renderer.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/services.h"

namespace engine::gles {

class RenderSystem final : public WorldSystem, public ScreenshotSource {
public:
    explicit RenderSystem(Renderer& renderer) : renderer_(renderer) {}
    ~RenderSystem() override;

    // Joins the world's frame and becomes its screenshot source; detach() undoes both.
    void attach(World& world);
    void detach();

    // The framebuffer's size in pixels (the world's screen follows it).
    void setTargetSize(int width, int height);
    void render(World& world) override;
    // The drawn frame has been shown; the back buffer is no longer the frame.
    void presented() { drawn_ = false; }
    // Draws the last frame's list again (a window uncovered while the game is paused).
    void redraw();

    bool writeScreenshot(const std::string& path) override;
    // Writes the frame drawn last, which must not have been shown yet.
    bool captureNow(const std::string& path, std::string* error);

    const DrawList& drawList() const { return list_; }

    // Hands a reduced copy of every frame drawn to `watcher` (RGBA rows, bottom-up, at
    // least `minWidth` wide) with the real seconds since the previous frame.
    using FrameWatcher = std::function<void(const uint8_t* rgba, int width, int height, double dt)>;
    void watchFrames(FrameWatcher watcher, int minWidth = 64);

private:
    Renderer& renderer_;
    World* world_ = nullptr;
    DrawList list_;
    PostSettings post_;
    std::vector<std::string> pending_;
    std::vector<uint8_t> pixels_;
    FrameWatcher watcher_;
    int watchWidth_ = 64;
    std::unique_ptr<ReducedReadback> reduced_;
    std::vector<uint8_t> small_;
    int width_ = 0, height_ = 0;
    bool drawn_ = false;
    bool hasFrame_ = false;
};

}  // namespace engine::gles
