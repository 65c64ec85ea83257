#pragma once
// Rectangle layout for widgets. A rectangle is placed inside its parent's rectangle (or
// its canvas) by anchors (fractions of the parent), a pivot (fraction of itself), an
// offset of the pivot from the anchors' reference point and a size added to the anchors'
// span. Units are canvas pixels: the canvas's reference resolution scaled to fit.
//
//   stretch:  anchorMin (0,0), anchorMax (1,1), sizeDelta (0,0) fills the parent
//   corner:   anchorMin = anchorMax = (1,1), pivot (1,1), anchoredPosition (-10,-10)
//   centre:   anchors (0.5,0.5), sizeDelta (200, 80)
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The laid-out rectangle in canvas pixels (origin lower left of the canvas), before
    // any object scale.
    Rect rect() const;
    // Where it ends up on the canvas with the scale of this object and its ancestors
    // applied about their pivots.
    Rect canvasRect() const;
    // The same in screen pixels (what the finger touches).
    Rect screenRect() const;
    // The parent's rectangle this one is laid out in.
    Rect parentRect() const;
    // The canvas this rectangle belongs to (nearest above, itself included), or nullptr.
    Canvas* canvas() const;

    // Sets anchors and offsets so the rectangle fills its parent exactly.
    void stretchToParent();
    // Sets sizeDelta so the rectangle has this size in canvas pixels.
    void setSize(Vec2 size);

    static void reflect(Reflect<RectTransform>& r);
};

// Where an object's rectangle lies: laid out in canvas pixels, then mapped onto the canvas
// by the scales of the object and its ancestors (canvas = offset + layout * scale).
struct RectSpace {
    Rect layout;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    Rect mapped() const;
};
// A root canvas's own space (or the screen in pixels for an object under no canvas).
RectSpace rootSpace(const Object& o);
// The space of `child`, given its parent's: its RectTransform lays it out (an object
// without one takes its parent's rectangle).
RectSpace childSpace(const RectSpace& parent, const Object& child);
// Walks up from `o` (depth of the tree); widget trees are walked top-down instead.
RectSpace spaceOf(const Object& o);

}  // namespace engine
