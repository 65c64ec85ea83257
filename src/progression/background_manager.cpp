/*
 * Holds one background colour in a static that any code can read or change, seeded from startColor
 * at creation and copied to the camera each frame. GetInvertColor picks its contrast from the same
 * static.
 */
#include "progression/background_manager.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/reflect.h"

namespace vorsilt {

void BackgroundManager::resetStatics() { BGColor = engine::Color::clear(); }

// The value of the colour in hue-saturation-value terms is its brightest channel.
engine::Color BackgroundManager::GetInvertColor() {
    // A colour of (0.2, 0.6, 0.1) gives 0.6 and so black; exactly 0.5 still gives white.
    const float value = std::max({BGColor.r, BGColor.g, BGColor.b});
    return value > 0.5f ? engine::Color::black() : engine::Color::white();
}

void BackgroundManager::onCreate() { BGColor = startColor; }

void BackgroundManager::onStart() {
    if (Camera.isNull()) Camera = engine::Camera::main(world());
}

void BackgroundManager::onFrame() { Camera->backgroundColor = BGColor; }

void BackgroundManager::reflect(engine::Reflect<BackgroundManager>& r) {
    r.field("Camera", &BackgroundManager::Camera).field("startColor", &BackgroundManager::startColor);
}

VORSILT_REGISTER(BackgroundManager);
VORSILT_SHARED_RESET(&BackgroundManager::resetStatics);

}  // namespace vorsilt
