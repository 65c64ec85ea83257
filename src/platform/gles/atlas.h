#pragma once
// One texture for everything the renderer draws: the content's sprites, the built-in mesh
// shapes and the font's glyph fields, packed at start-up. With a single texture, a whole
// frame of sprites is one batch. Pixels are premultiplied RGBA; rows run top-down.
#include <cstdint>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "platform/art.h"
#include "platform/math.h"

namespace engine::gles {

class SdfFont;

struct AtlasRegion {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // pixels
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;     // texture coordinates, (u0, v0) the top-left
    Vec2 pivot{0.5f, 0.5f};                   // 0..1 of the box, from the lower left
    SliceInsets slice;                        // nine-slice insets, pixels
};

class Atlas {
public:
    // Mesh shapes a MeshRenderer may name; also what a missing sprite falls back to.
    static constexpr const char* kQuad = "quad";
    static constexpr const char* kCircle = "circle";
    static constexpr const char* kRing = "ring";

    // Rasterises every sprite of `art` (anti-aliased: edge pixels are supersampled), the
    // mesh shapes and, when given, the glyph fields of `font` (whose glyphs then know
    // their regions). Sprites that cannot fit in `maxSize` x `maxSize` are reported and
    // left out; the rest still build. `threads` 0: as many as the machine has.
    bool build(const ArtLibrary& art, SdfFont* font, int maxSize, std::vector<std::string>& errors, int threads = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void releasePixels() { pixels_ = {}; }

    // A content sprite by name, else a mesh shape of that name; -1 when neither exists.
    int find(std::string_view name) const;
    int mesh(std::string_view name) const;  // a built-in mesh or a sprite; -1 when unknown
    int quad() const { return quad_; }      // plain white
    int circle() const { return circle_; }
    const AtlasRegion& region(int i) const { return regions_[static_cast<std::size_t>(i)]; }
    std::size_t regionCount() const { return regions_.size(); }

    // Straight-alpha colour of a region's pixel (tests).
    Color pixel(int region, int px, int py) const;

private:
    friend struct BakedArt;  // writes and reads a built atlas (baked_art.h)

    std::vector<AtlasRegion> regions_;
    std::map<std::string, int, std::less<>> byName_;  // content sprites
    std::map<std::string, int, std::less<>> meshes_;  // built-in shapes
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    int quad_ = -1, circle_ = -1;
};

// Rasterises one sprite into `out` (width x height premultiplied RGBA, rows top-down).
// Pixels whose centre and corners agree take the centre's colour; the others average
// 4 x 4 samples, so edges come out smooth whatever the shapes' softness.
void rasterizeSprite(const SpriteArt& art, int width, int height, uint8_t* out, int stride);

}  // namespace engine::gles
