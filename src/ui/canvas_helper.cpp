/*
 * Turns the screen's safe area into anchor fractions for a canvas's safe-area child, and does so
 * again when the screen changes. Helpers add themselves to a shared list on creation. The one at
 * the front compares the screen with the shared last-seen values each frame, refits the listed
 * helpers and then fires the change event. When the front helper is destroyed, the next in the
 * list takes over the watch.
 */
#include "ui/canvas_helper.h"

#include <algorithm>

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/rect_transform.h"

namespace vorsilt {

namespace {
engine::Vec2 resolution(const engine::Screen& s) { return {static_cast<float>(s.width), static_cast<float>(s.height)}; }

void record(const engine::Screen& s) {
    CanvasHelper::lastOrientation = s.orientation;
    CanvasHelper::lastResolution = resolution(s);
    CanvasHelper::lastSafeArea = s.safeArea;
}
}  // namespace

void CanvasHelper::resetStatics() {
    helpers.clear();
    onResolutionOrOrientationChanged = engine::Event{};
    screenChangeVarsInitialized = false;
    lastOrientation = engine::ScreenOrientation::Portrait;
    lastResolution = {};
    lastSafeArea = {};
}

void CanvasHelper::onCreate() {
    helpers.emplace_back(this);
    canvas = object().getComponentInParent<engine::Canvas>();
    if (engine::Object* area = object().findChild("SafeArea")) safeAreaTransform = area->getComponent<engine::RectTransform>();
    // A later helper leaves the recorded values alone; otherwise it could hide a change that the
    // front helper has not yet seen, and the older canvases would keep their old fit.
    if (!screenChangeVarsInitialized) {
        record(world().screen());
        screenChangeVarsInitialized = true;
    }
    ApplySafeArea();
}

void CanvasHelper::ApplySafeArea() {
    engine::RectTransform& area = safeAreaTransform.deref();
    const engine::Rect pixels = canvas->pixelRect();
    if (pixels.width <= 0 || pixels.height <= 0) return;  // no screen yet: nothing to fit
    const engine::Rect safe = world().screen().safeArea;
    // On a canvas 1000 pixels wide, a safe area with x 50 and width 900 gives x anchors of 0.05
    // and 0.95.
    area.anchorMin = {safe.x / pixels.width, safe.y / pixels.height};
    area.anchorMax = {(safe.x + safe.width) / pixels.width, (safe.y + safe.height) / pixels.height};
}

void CanvasHelper::onFrame() {
    if (helpers.empty() || helpers.front().get() != this) return;
    const engine::Screen& s = world().screen();
    if (s.orientation == lastOrientation && resolution(s) == lastResolution && s.safeArea == lastSafeArea) return;
    record(s);
    // Copied: a listener may create or destroy canvases.
    const std::vector<engine::Handle<CanvasHelper>> all = helpers;
    for (const auto& h : all)
        if (CanvasHelper* helper = h.get()) world().guarded(*helper, engine::kOnFrame, [helper] { helper->ApplySafeArea(); });
    onResolutionOrOrientationChanged.invoke();
}

void CanvasHelper::onDestroy() {
    // Empty handles go too, since a dead entry left at the front would stop every other helper
    // from watching the screen.
    helpers.erase(std::remove_if(helpers.begin(), helpers.end(),
                                 [this](const engine::Handle<CanvasHelper>& h) { return !h || h.get() == this; }),
                  helpers.end());
}

VORSILT_REGISTER(CanvasHelper);
VORSILT_SHARED_RESET(&CanvasHelper::resetStatics);

}  // namespace vorsilt
