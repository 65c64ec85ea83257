#include "platform/gles/render_surface.h"

#include "platform/gles/baked_art.h"

namespace engine::gles {

bool RenderSurface::start(const ArtLibrary& art, const std::vector<std::string>& bakedArt,
                          std::vector<std::string>& messages) {
    // The bake's bytes go once the renderer holds them, not at the end of the session.
    std::vector<uint8_t> baked;
    if (!bakedArt.empty()) baked = BakedArt::load(bakedArt, messages);
    return renderer_.init(art, messages, baked.empty() ? nullptr : &baked);
}

void RenderSurface::present() {
    if (swap_) swap_();
    system_.presented();
}

}  // namespace engine::gles
