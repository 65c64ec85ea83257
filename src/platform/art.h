#pragma once
// Art as parameters: every sprite is a few layered shapes, rasterised into one atlas by
// the renderer, so the repository holds no pictures. content/art/*.json:
//
//   {"sprites": {
//     "ring": {"size": 64, "shapes": [{"shape": "ring", "radius": 0.9, "thickness": 0.18}]},
//     "ship": {"size": 96, "shapes": [{"shape": "polygon", "points": [[0, 1], [0.8, -0.8], [0, -0.4], [-0.8, -0.8]]}]}
//   }}
//
// Shape coordinates are in the sprite's box: (-1, -1) lower left to (1, 1) upper right.
// Sprites are drawn white (with the layer's colour) and tinted by their renderer.
// `sample` gives the reference pixel colour that a rasteriser should produce.
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {

enum class ShapeKind : uint8_t { Circle, Ring, Rect, Triangle, Diamond, Polygon, Glow };

struct ArtShape {
    ShapeKind kind = ShapeKind::Circle;
    Vec2 center{0, 0};
    float radius = 1;        // circle, ring, glow, triangle, diamond: extent from the centre
    float thickness = 0.2f;  // ring: band width; polygon/rect outlines when > 0 and hollow
    Vec2 halfSize{1, 1};     // rect
    float cornerRadius = 0;  // rect
    float rotation = 0;      // degrees, counter-clockwise
    std::vector<Vec2> points;  // polygon, counter-clockwise or clockwise
    bool hollow = false;     // rect, triangle, diamond, polygon: outline only, `thickness` wide
    float softness = 0.02f;  // edge blur in box units (glow: ignored, it fades to its radius)
    Color color{1, 1, 1, 1};
    bool subtract = false;   // cuts this shape out of the layers below
};

// Nine-slice insets in the sprite's atlas pixels: the bands along each edge that keep their
// size when the sprite is stretched (rounded corners, borders). All 0: stretch it whole.
struct SliceInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct SpriteArt {
    std::string name;
    int size = 64;           // pixels of the longer side in the atlas
    Vec2 aspect{1, 1};       // box proportions (2, 1: twice as wide as high)
    Vec2 pivot{0.5f, 0.5f};  // 0..1 in the box
    std::vector<ArtShape> shapes;  // painted in order
    SliceInsets slice;

    int pixelWidth() const;
    int pixelHeight() const;
    // Straight-alpha colour at a point of the box, (-1, -1)..(1, 1).
    Color sample(Vec2 p) const;
};

class ArtLibrary {
public:
    bool loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    bool loadFile(const std::string& file, std::vector<std::string>& errors);
    bool loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors);

    const SpriteArt* find(const std::string& name) const;
    void add(SpriteArt art);
    std::vector<std::string> names() const;  // sorted (Content::setResources("sprite", ...))
    std::size_t size() const { return sprites_.size(); }
    const std::map<std::string, SpriteArt>& all() const { return sprites_; }
    void clear() { sprites_.clear(); }

    static ArtLibrary& shared();

private:
    std::map<std::string, SpriteArt> sprites_;
};

// Fills ArtLibrary::shared() from content/art.
bool loadArt(const std::string& dir, std::vector<std::string>& errors);

}  // namespace engine
