#include "run/desktop_movement.h"

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/ship_movement.h"

namespace vorsilt {

using engine::Vec3;

void DesktopMovement::reflect(engine::Reflect<DesktopMovement>& r) {
    r.field("speed", &DesktopMovement::speed).field("c", &DesktopMovement::c);
}

void DesktopMovement::onStart() {
    if (c.isNull()) c = engine::Camera::main();
    touch_ = getComponent<ShipMovement>();
}

void DesktopMovement::onFrame() {
    // Beside the touch controller, the keys wait for the fly-in and keep the whole ship in
    // the same play area as the finger does (so the wrap below never happens in a run).
    ShipMovement* touch = touch_.get();
    if (touch && !touch->startMovementFinished) return;
    const engine::Camera& cam = c.deref();
    Vec3 pos = object().position();
    screenPos = cam.worldToScreenPoint(pos);
    const float width = static_cast<float>(cam.pixelWidth());
    const float height = static_cast<float>(cam.pixelHeight());

    if (screenPos.x >= 0 && screenPos.x <= width && screenPos.y >= 0 && screenPos.y <= height) {
        const float step = speed * time().deltaTime;
        if (input().getKey("up")) pos.y += step;
        if (input().getKey("down")) pos.y -= step;
        if (input().getKey("right")) pos.x += step;
        if (input().getKey("left")) pos.x -= step;
        if (touch) touch->keepInside(pos);
        object().setPosition(pos);
        return;
    }
    // Off screen: wrap to the opposite edge. Every test reads the position from before the
    // wrap, so a corner exit wraps both coordinates.
    const float halfHeight = cam.orthographicSize;
    const float halfWidth = cam.aspect() * cam.orthographicSize;
    if (screenPos.x < 0) pos.x = halfWidth;
    if (screenPos.y < 0) pos.y = halfHeight;
    if (screenPos.x > width) pos.x = -halfWidth;
    if (screenPos.y > height) pos.y = -halfHeight;
    pos.z = 0;
    object().setPosition(pos);
}

VORSILT_REGISTER(DesktopMovement);

}  // namespace vorsilt
