/*
 * Works out how many screen pixels a canvas pixel covers and which canvases are outermost. size
 * divides the screen by scaleFactor, which is computed from the current screen on each call, so a
 * resize needs no update here.
 */
#include "platform/widgets/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"

namespace engine {

void Canvas::reflect(Reflect<Canvas>& r) {
    r.field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleWithScreen", &Canvas::scaleWithScreen)
        .field("sortingOrder", &Canvas::sortingOrder);
}
VORSILT_REGISTER(Canvas);

float Canvas::scaleFactor() const {
    if (!scaleWithScreen || referenceWidth <= 0 || referenceHeight <= 0) return 1.0f;
    const Screen& s = object().world().screen();
    // A zero side has no usable logarithm, and the 1 also keeps size from dividing by zero.
    if (s.width <= 0 || s.height <= 0) return 1.0f;
    // Blending in log space keeps a 2x wider screen and a 2x taller one symmetric.
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float lw = det::log2(static_cast<float>(s.width) / referenceWidth);
    float lh = det::log2(static_cast<float>(s.height) / referenceHeight);
    // A 1080 x 960 screen against 540 x 960 gives lw 1 and lh 0; with match 0.5 the factor is
    // 2^0.5, about 1.41, and size is about 764 x 679.
    return det::exp2(lw + (lh - lw) * match);
}

Vec2 Canvas::size() const {
    const Screen& s = object().world().screen();
    float f = scaleFactor();
    return {static_cast<float>(s.width) / f, static_cast<float>(s.height) / f};
}

Rect Canvas::pixelRect() const {
    const Screen& s = object().world().screen();
    return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

bool Canvas::isRootCanvas() const {
    const Object* p = object().parent();
    return !p || !p->getComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Does not stop at the first canvas found: the last one met on the way up is the outermost.
    for (Object* o = object().parent(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) root = c;
    return root;
}

void Canvas::rootCanvases(World& world, std::vector<Canvas*>& out) {
    // Cleared first, so a caller can reuse its vector.
    out.clear();
    for (const auto& o : world.scene().objects()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        Canvas* c = o->getComponent<Canvas>();
        if (c && c->enabled() && c->isRootCanvas()) out.push_back(c);
    }
    // Stable: equal sorting orders keep creation order. Few canvases, so the buffer is small.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

}  // namespace engine
