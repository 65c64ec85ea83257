/*
 * Moves the camera's background toward white by a share of the remaining distance each frame: 1%
 * for a frame of 0.02 s.
 */
#include "ui/blink_background.h"

#include "platform/camera.h"
#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/time.h"

namespace vorsilt {

void BlinkBackground::onFrame() {
    engine::Camera& cam = c.deref();
    const float t = 0.5f * time().deltaTime;
    thisColor = cam.backgroundColor;
    cam.backgroundColor = engine::lerp(thisColor, engine::Color::white(), t);
    // Drawn only once white is reached. The next test can overwrite the darker colour, so it
    // stands in about a quarter of such frames.
    if (cam.backgroundColor == engine::Color::white() && random().value() > 0.5f)
        cam.backgroundColor = engine::lerp(thisColor, engine::Color::black(), t);
    if (cam.backgroundColor != engine::Color::black() && random().value() > 0.5f)
        cam.backgroundColor = engine::lerp(thisColor, engine::Color::white(), t);
}

void BlinkBackground::reflect(engine::Reflect<BlinkBackground>& r) {
    r.field("c", &BlinkBackground::c).field("blinkOccurance", &BlinkBackground::blinkOccurance);
}

VORSILT_REGISTER(BlinkBackground);

}  // namespace vorsilt
