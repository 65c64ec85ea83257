#pragma once
// Fits a canvas's "SafeArea" child into the screen's safe area (notches, rounded corners)
// and re-fits every canvas when the orientation, resolution or safe area changes.
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/screen.h"

namespace engine {
class Canvas;
class RectTransform;
}

namespace vorsilt {

class CanvasHelper : public engine::Component {
public:
    // Shared by every canvas.
    static inline std::vector<engine::Handle<CanvasHelper>> helpers;  // live instances, oldest first
    static inline engine::Event onResolutionOrOrientationChanged;
    static inline bool screenChangeVarsInitialized = false;
    static inline engine::ScreenOrientation lastOrientation = engine::ScreenOrientation::Portrait;
    static inline engine::Vec2 lastResolution;
    static inline engine::Rect lastSafeArea;
    static void resetStatics();

    engine::Handle<engine::Canvas> canvas;
    engine::Handle<engine::RectTransform> safeAreaTransform;

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;
    // Sets the "SafeArea" anchors to the screen's safe area as fractions of the canvas.
    void ApplySafeArea();
};

}  // namespace vorsilt
