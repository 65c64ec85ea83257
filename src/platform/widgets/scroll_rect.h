#pragma once
// A scroll view: dragging moves its `content` rectangle inside the viewport (its own
// rectangle unless `viewport` is set). Released, the content keeps moving with its
// velocity and slows down (inertia), and springs back inside the bounds (elasticity).
// Time is the world's unscaled frame time, so a paused game still scrolls.
//
// Positions are normalised over the content's overflow: horizontal 0 shows the content's
// left edge, 1 its right edge; vertical 0 the bottom, 1 the top.
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/widgets/listeners.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"

namespace engine {

enum class ScrollMovement : int { Unrestricted, Elastic, Clamped };

template <>
struct Codec<ScrollMovement> {
    static const char* kind() { return "scroll movement"; }
    // "Unrestricted", "Elastic", "Clamped".
    static void read(const json& j, ScrollMovement& v, LoadContext& ctx, const std::string& path);
};

class ScrollRect : public Component, public PointerHandler {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // unset: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Elastic;
    float elasticity = 0.1f;         // seconds to spring back inside the bounds
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the velocity left after one second
    // Content names them "onBeginDrag", "onDrag", "onEndDrag" (the handler methods below
    // take the finger's events).
    Event beginDragEvent;
    Event dragEvent;
    Event endDragEvent;
    Event onValueChanged;  // the content moved
    Listeners<> beginDragListeners;
    Listeners<> dragListeners;
    Listeners<> endDragListeners;

    // Canvas pixels per second; settable (a snapping list stops it).
    Vec2 velocity{0, 0};
    void stopMovement() { velocity = {0, 0}; }
    bool isDragging() const { return dragging_; }

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float x);
    void setVerticalNormalizedPosition(float y);

    // The rectangles it works with, in the viewport's canvas pixels.
    Rect viewRect() const;
    Rect contentRect() const;
    // Moves the content by this many canvas pixels (only along the axes it scrolls).
    void moveContent(Vec2 delta);

    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    bool wantsDrag() const override { return true; }
    void onCreate() override;
    void onDisable() override;
    void onLateFrame() override;
    static void reflect(Reflect<ScrollRect>& r);

private:
    RectTransform* viewRectTransform() const;
    float canvasScale() const;  // screen pixels per canvas pixel
    Vec2 overflowOffset(Vec2 contentShift) const;  // how far the content lies outside the bounds
    void setAxisNormalized(int axis, float t);

    bool dragging_ = false;
    Vec2 pointerStart_{0, 0};        // screen pixels where the drag began
    Vec2 contentStart_{0, 0};        // content's anchored position then
    Vec2 prevPosition_{0, 0};        // content's anchored position last frame
    bool havePrev_ = false;
    Vec2 springVelocity_{0, 0};
};

}  // namespace engine
