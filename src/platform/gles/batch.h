#pragma once
// The CPU half of the renderer: a draw list becomes quads in clip space, grouped into
// runs that share a shader. Everything samples the one atlas, so a run breaks only where
// the shader changes (sprite, silhouette, text) or a scroll view's clip begins or ends; a
// frame of sprites is a single draw. Images of sprites with nine-slice insets become nine
// quads, so stretched panels keep their corners.
// No GL here: tests check the geometry headless.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/gles/atlas.h"
#include "platform/gles/font.h"
#include "platform/render_model.h"

namespace engine::gles {

// Sprites, meshes, particles and images: position, atlas coordinates and a tint.
struct SpriteVertex {
    float x, y;        // clip space
    float u, v;        // atlas coordinates
    uint8_t color[4];  // premultiplied tint
};
static_assert(sizeof(SpriteVertex) == 20, "the vertex layout is shared with the shaders");

// Glyphs also carry their outline.
struct TextVertex {
    float x, y;
    uint16_t u, v;
    uint8_t color[4];
    uint8_t outline[4];  // premultiplied outline colour
    uint8_t params[4];   // [0] outline width in field units
};
static_assert(sizeof(TextVertex) == 24, "the vertex layout is shared with the shaders");

enum class Shader : uint8_t { Sprite, Silhouette, Text };

// A run of quads drawn with one shader and one clip; text runs count in the text stream,
// the others in the sprite stream.
struct Batch {
    Shader shader = Shader::Sprite;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
    bool tinted = false;  // some quad's tint is not white (sprite runs only)
    // Scroll views: only pixels inside `clip` (screen pixels, origin lower left) are drawn.
    bool clipped = false;
    Rect clip;
};

struct FrameGeometry {
    std::vector<SpriteVertex> sprites;  // four a quad, corners in order around it
    std::vector<TextVertex> texts;
    std::vector<Batch> batches;
    uint32_t spriteQuads() const { return static_cast<uint32_t>(sprites.size() / 4); }
    uint32_t textQuads() const { return static_cast<uint32_t>(texts.size() / 4); }
    void clear() {
        sprites.clear();
        texts.clear();
        batches.clear();
    }
};

class BatchBuilder {
public:
    // `font` may be null or unloaded: texts are then skipped (said once in the log).
    BatchBuilder(const Atlas& atlas, const SdfFont* font);

    // Fills `out` (capacity kept) from `list`, whose screen size gives the pixel space of
    // canvas items and the aspect of the camera's view.
    void build(const DrawList& list, FrameGeometry& out);

private:
    struct Corner {
        float x, y, u, v;  // clip position, atlas coordinates
    };
    struct Paint {
        uint8_t color[4];
        uint8_t outline[4];
        uint8_t params[4];
    };

    int regionOf(const std::string* name, int fallback, bool isMesh);
    void begin(Shader s, FrameGeometry& out);
    void emit(const Corner (&c)[4], const uint8_t (&color)[4], FrameGeometry& out);
    void emitText(const Corner (&c)[4], const Paint& p, FrameGeometry& out);
    // Particles, meshes and images: one quad of a region (or `fallback` when unnamed).
    void quadItem(const DrawItem& item, int fallback, bool isMesh, bool screen, bool usePivot, FrameGeometry& out);
    void sprite(const DrawItem& item, bool screen, int region, bool usePivot, FrameGeometry& out);
    void radialFill(const DrawItem& item, const AtlasRegion& r, const uint8_t (&color)[4], FrameGeometry& out);
    void nineSlice(const DrawItem& item, const AtlasRegion& r, const uint8_t (&color)[4], FrameGeometry& out);
    void text(const DrawItem& item, FrameGeometry& out);
    Vec2 toClip(Vec2 p, bool screen) const;
    void warnMissing(std::set<std::string, std::less<>>& seen, const std::string& name, const char* what,
                     const char* consequence);

    const Atlas& atlas_;
    const SdfFont* font_;
    // The clip of the item being added; a change starts a new run.
    bool clipped_ = false;
    Rect clip_;
    // The view for this frame: world -> clip and pixels -> clip.
    float worldScaleX_ = 1, worldScaleY_ = 1;
    Vec2 camera_;
    float pixelScaleX_ = 1, pixelScaleY_ = 1;
    // Consecutive items mostly share a sprite: remember the last lookup by value.
    std::string lastName_;
    int lastFound_ = -1;
    bool lastIsMesh_ = false;
    bool cacheValid_ = false;
    Color lastColor_{1, 1, 1, 1};
    uint8_t lastBytes_[4] = {255, 255, 255, 255};
    std::vector<PlacedGlyph> glyphs_;
    // What has been reported missing, so a frame full of it logs once and allocates nothing.
    std::set<std::string, std::less<>> missingSprites_, missingMeshes_, unknownMaterials_;
    bool warnedFont_ = false;
};

// Premultiplied 8-bit channels of a straight-alpha colour.
void premultiplied(Color c, uint8_t (&out)[4]);

}  // namespace engine::gles
