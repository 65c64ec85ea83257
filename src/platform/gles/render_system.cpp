/*
 * Runs the drawing step of a world's frame and hands out the picture it made. render collects the
 * draw list and effects settings, has the renderer draw them, then feeds the frame watcher and
 * writes the screenshots that were waiting. List and settings are kept, so redraw can repeat the
 * frame without the world. drawn_ tells whether the back buffer still holds the frame, and by it
 * writeScreenshot captures at once or queues the path.
 */
#include "platform/gles/render_system.h"

#include <cstdio>

#include "platform/effects.h"
#include "platform/gles/png.h"
#include "platform/log.h"

namespace engine::gles {

RenderSystem::~RenderSystem() { detach(); }

void RenderSystem::attach(World& world) {
    // Leaves the earlier world first, which would otherwise go on holding a pointer to this
    // system.
    detach();
    world_ = &world;
    world.addSystem(this);
    world.services().sharing().setScreenshotSource(this);
}

void RenderSystem::detach() {
    if (!world_) return;
    world_->removeSystem(this);
    // Another source may have been set since attach; that one must stay.
    if (world_->services().sharing().screenshotSource() == this) world_->services().sharing().setScreenshotSource(nullptr);
    world_ = nullptr;
}

void RenderSystem::setTargetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void RenderSystem::render(World& world) {
    buildDrawList(world, list_);
    const EffectsProfile* profile = nullptr;
    float weight = 1;
    if (auto* fx = world.system<EffectsSystem>())
        if (PostProcessVolume* v = fx->activeVolume()) {
            profile = v->activeProfile();
            weight = v->weight;
        }
    post_ = PostSettings::from(profile, weight, static_cast<float>(world.time().unscaledTime));
    // Only the grain reads the time, so a fixed 0 gives it the same pattern in every frame.
    if (EffectsSystem::steady) {
        post_.chroma = false;
        post_.time = 0;
    }
    renderer_.draw(list_, post_, width_, height_);
    // Set before the captures below, since captureNow refuses while drawn_ is false.
    drawn_ = hasFrame_ = true;
    if (watcher_) {
        if (!reduced_) reduced_ = std::make_unique<ReducedReadback>();
        int w = 0, h = 0;
        if (reduced_->read(width_, height_, watchWidth_, small_, w, h))
            watcher_(small_.data(), w, h, world.time().unscaledDeltaTime);
    }
    for (const std::string& path : pending_) {
        std::string error;
        if (!captureNow(path, &error)) logLine("screenshot: " + error);
    }
    // Paths that failed are dropped too: each is tried once and logged, not repeated next frame.
    pending_.clear();
}

void RenderSystem::watchFrames(FrameWatcher watcher, int minWidth) {
    watcher_ = std::move(watcher);
    watchWidth_ = minWidth;
}

void RenderSystem::redraw() {
    // Unlike drawn_, hasFrame_ survives presented(), so a frame already shown can be drawn again.
    if (!hasFrame_) return;
    renderer_.draw(list_, post_, width_, height_);
    drawn_ = true;
}

bool RenderSystem::writeScreenshot(const std::string& path) {
    if (path.empty()) return false;
    if (drawn_) {
        std::string error;
        if (captureNow(path, &error)) return true;
        logLine("screenshot: " + error);
        return false;
    }
    // Not drawn yet: make sure the file can be written now, fill it once the frame is.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        logLine("screenshot: cannot write " + path);
        return false;
    }
    // The file now exists and is empty; render fills it through captureNow.
    std::fclose(f);
    pending_.push_back(path);
    return true;
}

bool RenderSystem::captureNow(const std::string& path, std::string* error) {
    if (!drawn_) {
        if (error) *error = "no frame has been drawn to take";
        return false;
    }
    if (!renderer_.readPixels(width_, height_, pixels_)) {
        if (error) *error = "the frame could not be read back";
        return false;
    }
    return writePng(path, width_, height_, pixels_, error);
}

}  // namespace engine::gles
