/*
 * Snaps a scroll view to evenly spaced points after a drag. onCreate builds the points; the first
 * OnDrag of a gesture notes which one it started from, DragEnd picks a target, and onFrame eases
 * towards it until it arrives. dragInit marks that a new gesture is due and is set again by
 * DragEnd, while LerpH and LerpV tell onFrame which axes are still gliding.
 */
#include "progression/snap_scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/time.h"
#include "platform/widgets/scroll_rect.h"

namespace vorsilt {

namespace {

// Equal up to float rounding at the values' scale.
bool approximately(float a, float b) {
    const float eps = std::numeric_limits<float>::epsilon();
    // For positions in 0..1 the tolerance is about a millionth; the eps floor keeps it above zero
    // when both values are near 0.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), eps * 8);
}

}  // namespace

int snapScrollRect::FindNearest(float f, const std::vector<float>& array) {
    int best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(array.size()); ++i) {
        const float d = std::fabs(array[i] - f);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void snapScrollRect::onCreate() {
    scroll = getComponent<engine::ScrollRect>();
    if (scroll) scroll->inertia = true;
    points.clear();
    if (screens < 2) {
        // One position has no step to the next; the view scrolls freely instead.
        engine::logLine(object().path() + ": snapScrollRect needs at least 2 screens to snap");
        stepSize = 0;
        return;
    }
    // Both ends count as positions, so 5 screens make 4 steps of 0.25: 0, 0.25, 0.5, 0.75 and 1.
    stepSize = 1.0f / static_cast<float>(screens - 1);
    for (int i = 0; i < screens; ++i) points.push_back(stepSize * static_cast<float>(i));
}

void snapScrollRect::OnDrag() {
    if (dragInit) {
        dragStartNearest = FindNearest(scroll->horizontalNormalizedPosition(), points);
        dragInit = false;
    }
    // A new drag cancels a glide in progress, which would otherwise pull the view away from it.
    LerpH = false;
    LerpV = false;
}

void snapScrollRect::DragEnd() {
    engine::ScrollRect& view = scroll.deref();
    if (points.empty()) {
        dragInit = true;
        return;
    }
    const float h = view.horizontalNormalizedPosition();
    const float v = view.verticalNormalizedPosition();
    int a = FindNearest(h, points);
    const engine::Vec2 vel = view.velocity;
    // Only a drag still nearest its start needs the flick rule; a longer one has already changed
    // page. With 5 screens, a start at point 1, release at 0.3 and velocity (-400, 0), 160000
    // exceeds 90000, so point 2 at 0.5 becomes the target.
    if (a == dragStartNearest && vel.x * vel.x + vel.y * vel.y > inertiaCutoffMagnitude * inertiaCutoffMagnitude) {
        if (vel.x < 0) a = dragStartNearest + 1;
        else if (vel.x > 1) a = dragStartNearest - 1;
        a = std::clamp(a, 0, static_cast<int>(points.size()) - 1);
    }
    if (view.horizontal && snapInH && h > 0 && h < 1) {
        targetH = points[a];
        LerpH = true;
    }
    if (view.vertical && snapInV && v > 0 && v < 1) {
        targetV = points[a];
        LerpV = true;
    }
    dragInit = true;
}

void snapScrollRect::onFrame() {
    if (!LerpH && !LerpV) return;
    engine::ScrollRect& view = scroll.deref();
    // A fraction of the remaining gap: speed 10 and a 0.02 s frame close 20% of it, so the glide
    // slows as it nears and needs the tolerance to end.
    const float t = snapSpeed * time().deltaTime;
    if (LerpH) {
        const float h = engine::lerp(view.horizontalNormalizedPosition(), targetH, t);
        view.setHorizontalNormalizedPosition(h);
        if (approximately(h, targetH)) LerpH = false;
    }
    if (LerpV) {
        const float v = engine::lerp(view.verticalNormalizedPosition(), targetV, t);
        view.setVerticalNormalizedPosition(v);
        if (approximately(v, targetV)) LerpV = false;
    }
}

void snapScrollRect::reflect(engine::Reflect<snapScrollRect>& r) {
    r.field("screens", &snapScrollRect::screens)
        .field("snapSpeed", &snapScrollRect::snapSpeed)
        .field("inertiaCutoffMagnitude", &snapScrollRect::inertiaCutoffMagnitude)
        .field("snapInH", &snapScrollRect::snapInH)
        .field("snapInV", &snapScrollRect::snapInV)
        .method("OnDrag", &snapScrollRect::OnDrag)
        .method("DragEnd", &snapScrollRect::DragEnd);
}

VORSILT_REGISTER(snapScrollRect);

}  // namespace vorsilt
