#pragma once
// The renderer and its place in the world's frame as a front end's surface: what the
// window and the page draw with alike. `swap` shows a drawn frame (the window's buffer
// swap; the page shows the canvas by itself when its frame's callback returns).
#include <functional>
#include <string>
#include <vector>

#include "platform/frontend_session.h"
#include "platform/gles/render_system.h"
#include "platform/gles/renderer.h"

namespace engine::gles {

class RenderSurface final : public FrontendSurface {
public:
    explicit RenderSurface(std::function<void()> swap = {}) : system_(renderer_), swap_(std::move(swap)) {}

    bool start(const ArtLibrary& art, const std::vector<std::string>& bakedArt,
               std::vector<std::string>& messages) override;
    void attach(World& world) override { system_.attach(world); }
    void detach() override { system_.detach(); }
    void setTargetSize(int width, int height) override { system_.setTargetSize(width, height); }
    void redraw() override { system_.redraw(); }
    void present() override;

    RenderSystem& system() { return system_; }

private:
    Renderer renderer_;
    RenderSystem system_;
    std::function<void()> swap_;
};

}  // namespace engine::gles
