#pragma once
// A screen-space overlay canvas. Its widgets are laid out in canvas pixels: the reference
// resolution scaled to the screen, blending width and height fits in log space
// (matchWidthOrHeight 0 = fit the width, 1 = fit the height). Canvases draw above the
// world, in sorting order. A canvas inside another is laid out by its RectTransform and
// drawn in its parent's hierarchy order (its own sorting order counts only at the root).
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace engine {

class Canvas : public Component {
public:
    float referenceWidth = 540;
    float referenceHeight = 960;
    float matchWidthOrHeight = 0.5f;
    bool scaleWithScreen = true;  // false: one canvas pixel is one screen pixel
    int sortingOrder = 0;

    // Screen pixels per canvas pixel.
    float scaleFactor() const;
    // The canvas in canvas pixels (screen size / scale factor).
    Vec2 size() const;
    // The canvas on the screen, in screen pixels.
    Rect pixelRect() const;
    bool isRootCanvas() const;  // no canvas above it
    Canvas* rootCanvas();

    // Active, enabled root canvases of the current scene in drawing order (sorting order,
    // then creation order).
    static void rootCanvases(World& world, std::vector<Canvas*>& out);

    static void reflect(Reflect<Canvas>& r);
};

}  // namespace engine
