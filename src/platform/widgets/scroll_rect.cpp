/*
 * Scrolls a content rectangle inside a view rectangle by changing the content's anchoredPosition.
 * While a drag lasts, onDrag places the content from the finger and onLateFrame only measures its
 * velocity. After release, onLateFrame moves it instead, by spring, inertia or clamping. Both rely
 * on overflowOffset, which tells how far the content would lie out of bounds after a given shift.
 * Fingers are measured in screen pixels and all else in canvas pixels, with canvasScale converting
 * between them.
 */
#include "platform/widgets/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/notify.h"
#include "platform/time.h"
#include "platform/widgets/canvas.h"

namespace engine {

void Codec<ScrollMovement>::read(const json& j, ScrollMovement& v, LoadContext& ctx, const std::string& path) {
    // Must keep the enum's order, because readEnumName casts the matching index to the enum:
    // "Clamped" is index 2.
    static const char* const names[] = {"Unrestricted", "Elastic", "Clamped"};
    readEnumName(j, v, names, ctx, path, "a scroll movement");
}

void ScrollRect::reflect(Reflect<ScrollRect>& r) {
    r.field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("movementType", &ScrollRect::movementType)
        .field("elasticity", &ScrollRect::elasticity)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("onBeginDrag", &ScrollRect::beginDragEvent)
        .field("onDrag", &ScrollRect::dragEvent)
        .field("onEndDrag", &ScrollRect::endDragEvent)
        .field("onValueChanged", &ScrollRect::onValueChanged)
        .method("stopMovement", &ScrollRect::stopMovement)
        .method("setHorizontalNormalizedPosition", &ScrollRect::setHorizontalNormalizedPosition)
        .method("setVerticalNormalizedPosition", &ScrollRect::setVerticalNormalizedPosition);
}
VORSILT_REGISTER(ScrollRect);

namespace {

float component(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
float& ref(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float rectMin(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float rectSize(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }

// Pulled past the edge, the content follows the finger less and less.
float rubberBand(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    // Grows with the pull but stays below viewSize. With a view of 200, a pull of 100 gives 1 - 1
    // / 1.275 = 0.216, so the content goes about 43 past the edge.
    float k = 1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1);
    return k * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`; never overshoots.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when elasticity is 0; the spring then arrives almost at
    // once.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 however long the frame is. With smoothTime
    // 0.1 and dt 1/60, x is 0.333 and decay about 0.717.
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step passed the target: rising and now above it, or not rising and now at or
    // below it.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

RectTransform* ScrollRect::viewRectTransform() const {
    if (RectTransform* v = viewport.get()) return v;
    return getComponent<RectTransform>();
}

Rect ScrollRect::viewRect() const {
    RectTransform* v = viewRectTransform();
    return v ? v->rect() : Rect{};
}

Rect ScrollRect::contentRect() const {
    RectTransform* c = content.get();
    return c ? c->rect() : Rect{};
}

float ScrollRect::canvasScale() const {
    Canvas* c = object().getComponentInParent<Canvas>();
    // Falls back to 1 without a canvas or a positive factor, since onDrag divides by the result.
    float f = c ? c->rootCanvas()->scaleFactor() : 1.0f;
    return f > 0 ? f : 1.0f;
}

// Subtracting the result from the content's position brings it back in bounds. For a view spanning
// 0 to 300 and content 500 wide, a content start of 20 gives 20 (gap at the low edge) and a start
// of -250 gives -50 (gap at the high edge). An axis that does not scroll gives 0.
Vec2 ScrollRect::overflowOffset(Vec2 shift) const {
    Vec2 out{0, 0};
    RectTransform* c = content.get();
    if (!c) return out;
    Rect view = viewRect(), cont = contentRect();
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        float vMin = rectMin(view, axis), vSize = rectSize(view, axis);
        float cMin = rectMin(cont, axis) + component(shift, axis), cSize = rectSize(cont, axis);
        float& o = ref(out, axis);
        if (cSize <= vSize) {
            // Smaller than the view: it rests where its pivot puts it.
            o = (cMin - vMin) - (vSize - cSize) * component(c->pivot, axis);
        } else if (cMin > vMin) {
            o = cMin - vMin;
        } else if (cMin + cSize < vMin + vSize) {
            o = cMin + cSize - (vMin + vSize);
        }
    }
    return out;
}

// Applies no bounds and does not invoke onValueChanged. During a drag, the next onDrag overwrites
// the shift, as it computes the position from contentStart_.
void ScrollRect::moveContent(Vec2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    if (delta == Vec2{0, 0}) return;
    c->anchoredPosition = c->anchoredPosition + delta;
}

float ScrollRect::horizontalNormalizedPosition() const {
    Rect view = viewRect(), cont = contentRect();
    float overflow = cont.width - view.width;
    // With no overflow there is nothing to divide by, so the position is reported as one end or
    // the other.
    if (overflow <= 0) return view.x > cont.x ? 1.0f : 0.0f;
    return (view.x - cont.x) / overflow;
}

float ScrollRect::verticalNormalizedPosition() const {
    Rect view = viewRect(), cont = contentRect();
    float overflow = cont.height - view.height;
    if (overflow <= 0) return view.y > cont.y ? 1.0f : 0.0f;
    return (view.y - cont.y) / overflow;
}

void ScrollRect::setAxisNormalized(int axis, float t) {
    RectTransform* c = content.get();
    if (!c || !std::isfinite(t)) return;
    Rect view = viewRect(), cont = contentRect();
    float overflow = rectSize(cont, axis) - rectSize(view, axis);
    // t is not clamped, so values outside 0 to 1 put the content out of bounds. With a view at 0,
    // 300 wide, and content 500 wide, t = 0.5 puts the content's low edge at -100.
    float want = rectMin(view, axis) - t * overflow;
    float delta = want - rectMin(cont, axis);
    if (delta == 0) return;
    ref(c->anchoredPosition, axis) += delta;
    onValueChanged.invoke();
}

void ScrollRect::setHorizontalNormalizedPosition(float x) { setAxisNormalized(0, x); }
void ScrollRect::setVerticalNormalizedPosition(float y) { setAxisNormalized(1, y); }
void ScrollRect::setNormalizedPosition(Vec2 p) {
    // Each axis that moves invokes onValueChanged itself, so one call can fire it twice, the first
    // time before y is set.
    setAxisNormalized(0, p.x);
    setAxisNormalized(1, p.y);
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    if (!c || !isActiveAndEnabled()) return;
    dragging_ = true;
    velocity = {0, 0};
    springVelocity_ = {0, 0};
    // From where the finger went down: the content stays under the finger.
    pointerStart_ = e.pressPosition;
    contentStart_ = c->anchoredPosition;
    prevPosition_ = c->anchoredPosition;
    havePrev_ = true;
    notifyEvent(*this, beginDragEvent, beginDragListeners);
}

void ScrollRect::onDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    if (!c || !dragging_) return;
    // Worked out from the drag's start, not the last position, so the rubber band's shortening
    // does not build up from event to event. At scale 2, a finger 30 pixels along moves the
    // content 15.
    Vec2 p = contentStart_ + (e.position - pointerStart_) * (1.0f / canvasScale());
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    if (movementType != ScrollMovement::Unrestricted) {
        // contentRect still reflects the current position, so the shift passed is the step from
        // there to p.
        Vec2 off = overflowOffset(p - c->anchoredPosition);
        Rect view = viewRect();
        for (int axis = 0; axis < 2; ++axis) {
            float o = component(off, axis);
            if (o == 0) continue;
            float& x = ref(p, axis);
            x -= o;
            if (movementType == ScrollMovement::Elastic) x += rubberBand(o, rectSize(view, axis));
        }
    }
    bool moved = p != c->anchoredPosition;
    c->anchoredPosition = p;
    notifyEvent(*this, dragEvent, dragListeners);
    if (moved) world().guarded(*this, kEventCall, [&] { onValueChanged.invoke(); });
}

void ScrollRect::onEndDrag(const PointerEvent&) {
    if (!dragging_) return;
    // Velocity is kept, so onLateFrame carries on from the finger's speed.
    dragging_ = false;
    notifyEvent(*this, endDragEvent, endDragListeners);
}

// A copy of a moving view starts at rest.
void ScrollRect::onCreate() { onDisable(); }

// Ends a drag without endDragEvent: with dragging_ cleared, later onDrag and onEndDrag calls
// return early.
void ScrollRect::onDisable() {
    dragging_ = false;
    velocity = {0, 0};
    springVelocity_ = {0, 0};
    havePrev_ = false;
}

void ScrollRect::onLateFrame() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = time().unscaledDeltaTime;
    if (dt <= 0) return;
    Vec2 before = c->anchoredPosition;
    if (dragging_) {
        if (havePrev_ && inertia) {
            // Smoothed so one uneven frame does not decide a flick.
            Vec2 now = (c->anchoredPosition - prevPosition_) * (1.0f / dt);
            // Closes a sixth of the gap per frame at 60 frames a second. A finger held still
            // before lifting therefore lets the velocity die away.
            velocity = velocity + (now - velocity) * std::min(1.0f, dt * 10);
        }
    } else {
        Vec2 off = overflowOffset({0, 0});
        Vec2 p = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            if (!(axis == 0 ? horizontal : vertical)) {
                ref(velocity, axis) = 0;
                continue;
            }
            float o = component(off, axis);
            float& x = ref(p, axis);
            float& v = ref(velocity, axis);
            if (movementType == ScrollMovement::Elastic && o != 0) {
                float& sv = ref(springVelocity_, axis);
                if (sv == 0) sv = v;  // the spring takes over the content's speed
                x = smoothDamp(x, x - o, sv, elasticity, dt);
                // Close enough: rest exactly on the edge, so the spring ends.
                float left = component(overflowOffset(p - c->anchoredPosition), axis);
                if (std::fabs(left) < 0.01f) {
                    x -= left;
                    sv = 0;
                }
                // Keeps velocity equal to the spring's speed, so inertia has nothing left to add
                // once the spring has settled.
                v = sv;
            } else if (inertia && v != 0) {
                ref(springVelocity_, axis) = 0;
                // The power of dt makes the slowdown independent of frame rate: at 0.135, a speed
                // of 1000 falls to 135 after one second and about 18 after two.
                v *= det::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                x += v * dt;
            } else {
                ref(springVelocity_, axis) = 0;
                v = 0;
            }
        }
        // Runs after the inertia step, so an overshoot is removed in the same frame and the speed
        // into the edge is dropped.
        if (movementType == ScrollMovement::Clamped) {
            Vec2 o = overflowOffset(p - c->anchoredPosition);
            if (o.x != 0) velocity.x = 0;
            if (o.y != 0) velocity.y = 0;
            p = p - o;
        }
        c->anchoredPosition = p;
    }
    prevPosition_ = c->anchoredPosition;
    havePrev_ = true;
    // Moves made during a drag were already reported by onDrag.
    if (!dragging_ && c->anchoredPosition != before) world().guarded(*this, kEventCall, [&] { onValueChanged.invoke(); });
}

}  // namespace engine
