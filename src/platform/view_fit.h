#pragma once
// Where the game's pixels are on a front end's surface: the points a windowing system
// reports (top-down, maybe fewer than the pixels on a high-density screen) turned into the
// game's pixels (origin at the lower left) and back, and the letterbox that keeps a fixed
// aspect inside any area. Shared by the desktop window and the browser page.
#include "platform/math.h"

namespace engine {

struct PixelMapping {
    float pointsWidth = 540, pointsHeight = 960;  // the drawing surface, in points
    int pixelWidth = 540, pixelHeight = 960;      // the same surface, in the game's pixels

    void set(float pointsW, float pointsH, int pixelsW, int pixelsH) {
        pointsWidth = pointsW;
        pointsHeight = pointsH;
        pixelWidth = pixelsW;
        pixelHeight = pixelsH;
    }
    float scaleX() const { return pointsWidth > 0 ? static_cast<float>(pixelWidth) / pointsWidth : 1.0f; }
    float scaleY() const { return pointsHeight > 0 ? static_cast<float>(pixelHeight) / pointsHeight : 1.0f; }
    // A point from the surface's top-left corner, as game pixels.
    Vec2 toPixels(float x, float y) const {
        return {x * scaleX(), static_cast<float>(pixelHeight) - y * scaleY()};
    }
    // Game pixels as a point from the surface's top-left corner.
    Vec2 toPoints(Vec2 p) const {
        return {p.x / scaleX(), (static_cast<float>(pixelHeight) - p.y) / scaleY()};
    }
};

// The largest rectangle of `aspectW` : `aspectH` inside an area, centred in it (x, y from
// the area's top-left corner). An empty area or aspect gives an empty rectangle.
inline Rect fitAspect(float areaW, float areaH, float aspectW, float aspectH) {
    if (!(areaW > 0 && areaH > 0 && aspectW > 0 && aspectH > 0)) return {};
    float w = areaW, h = areaW * aspectH / aspectW;
    if (h > areaH) {
        h = areaH;
        w = areaH * aspectW / aspectH;
    }
    return {(areaW - w) * 0.5f, (areaH - h) * 0.5f, w, h};
}

}  // namespace engine
