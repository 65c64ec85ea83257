/*
 * Turns the object's world position into screen pixels each frame and destroys the object once
 * outside() finds it past a watched limit.
 */
#include "run/off_screen_expire.h"

#include "platform/camera.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void OffScreenExpire::reflect(engine::Reflect<OffScreenExpire>& r) {
    r.field("extraXWidth", &OffScreenExpire::extraXWidth)
        .field("extraYHeight", &OffScreenExpire::extraYHeight)
        .field("destroyBottom", &OffScreenExpire::destroyBottom)
        .field("destroyTop", &OffScreenExpire::destroyTop)
        .field("destroySide", &OffScreenExpire::destroySide);
}

bool OffScreenExpire::outside(engine::Vec3 s, float width, float height) const {
    // With a width of 1000 and no extra, the left limit is -1000 and the right one 1000; a point
    // exactly on a limit stays.
    if (destroySide && s.x < -width - extraXWidth) return true;
    // The bottom uses a fixed margin of 1 pixel; extraYHeight moves only the top limit.
    if (destroyBottom && s.y < -height - 1) return true;
    if (destroySide && s.x > width + extraXWidth) return true;
    if (destroyTop && s.y > height + extraYHeight) return true;
    return false;
}

// The camera is looked up once: thousands of bullets run this every frame.
void OffScreenExpire::onStart() { camera_ = engine::Camera::main(); }

void OffScreenExpire::onFrame() {
    // Covers a start without a main camera: the lookup repeats each frame until the handle is set.
    if (!camera_) camera_ = engine::Camera::main();
    const engine::Camera& cam = camera_.deref();
    screenPos = cam.worldToScreenPoint(object().position());
    if (outside(screenPos, static_cast<float>(cam.pixelWidth()), static_cast<float>(cam.pixelHeight())))
        world().destroy(object());
}

VORSILT_REGISTER(OffScreenExpire);

}  // namespace vorsilt
