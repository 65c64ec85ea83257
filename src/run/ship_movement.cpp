#include "run/ship_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

using engine::Vec2;
using engine::Vec3;

void ShipMovement::resetStatics() { inputScaling = kDefaultInputScaling; }

void ShipMovement::reflect(engine::Reflect<ShipMovement>& r) {
    r.field("speed", &ShipMovement::speed)
        .field("startMovementSpeed", &ShipMovement::startMovementSpeed)
        .field("shipHalfSize", &ShipMovement::shipHalfSize)
        .field("hudHeight", &ShipMovement::hudHeight);
}

bool ShipMovement::clampToView(Vec2& p, float w, float h) { return clampToArea(p, Area{-w, w, -h, h}); }

// The bound the line from the origin meets first wins; on a tie (the corner's diagonal)
// the side edge, and the edge's own coordinate is set exactly.
bool ShipMovement::clampToArea(Vec2& p, const Area& a) {
    constexpr float kNone = INFINITY;
    const float x = p.x, y = p.y;
    const float tx = x > a.maxX ? a.maxX / x : x < a.minX ? a.minX / x : kNone;
    const float ty = y > a.maxY ? a.maxY / y : y < a.minY ? a.minY / y : kNone;
    if (tx == kNone && ty == kNone) return false;
    if (tx <= ty) {
        const float edge = x > 0 ? a.maxX : a.minX;
        p = {edge, edge * y / x};
    } else {
        const float edge = y > 0 ? a.maxY : a.minY;
        p = {edge * x / y, edge};
    }
    return true;
}

void ShipMovement::keepInside(Vec3& pos) const {
    pos.x = std::clamp(pos.x, area_.minX, area_.maxX);
    pos.y = std::clamp(pos.y, area_.minY, area_.maxY);
}

namespace {

// The stored multiplier, read as a number whatever numeric type it was written with.
// Anything else is reported and ignored, so a damaged record cannot freeze the ship.
bool storedInputScaling(const engine::Store& store, float& out) {
    if (!store.hasKey(keys::InputScaling)) return false;
    // NAN as the fallback keeps a stored 0 distinct from a value that cannot be read as a float.
    const float f = store.getFloat(keys::InputScaling, NAN);
    if (!std::isnan(f)) {
        out = f;
        return true;
    }
    constexpr std::int32_t kNotInt = INT32_MIN;
    const std::int32_t i = store.getInt(keys::InputScaling, kNotInt);
    if (i != kNotInt) {
        out = static_cast<float>(i);
        return true;
    }
    engine::logLine(std::string("Stored \"") + keys::InputScaling + "\" is not a number; keeping " +
                    std::to_string(ShipMovement::inputScaling));
    return false;
}

}  // namespace

void ShipMovement::onStart() {
    startMovementFinished = false;
    camera_ = engine::Camera::main();
    const engine::Camera& cam = camera_.deref();
    cameraHeight = cam.orthographicSize;
    cameraWidth = cam.orthographicSize * cam.aspect();
    // Insets larger than the view leave a single line or point, never an empty area.
    const float hx = std::clamp(shipHalfSize.x, 0.0f, cameraWidth);
    const float bottom = std::clamp(shipHalfSize.y, 0.0f, cameraHeight);
    const float top = std::clamp(shipHalfSize.y + std::max(hudHeight, 0.0f), 0.0f, cameraHeight);
    area_ = Area{-cameraWidth + hx, cameraWidth - hx, -cameraHeight + bottom, cameraHeight - top};

    float stored = 0;
    if (store().hasKey(keys::InputScaling)) {
        if (storedInputScaling(store(), stored)) inputScaling = stored;
    } else {
        store().setFloat(keys::InputScaling, kDefaultInputScaling);
    }
}

Vec2 ShipMovement::fingerWorld(Vec2 pixels) const {
    return camera_->screenToWorldPoint(Vec3{pixels.x, pixels.y, 0}).xy();
}

// Both origins must change together, or the next move would add finger travel from one moment to a
// ship position from another.
void ShipMovement::anchor(Vec2 fingerWorldPos) {
    touchOrigin = fingerWorldPos;
    shipOrigin = object().position().xy();
}

void ShipMovement::flyIn() {
    Vec3 pos = object().position();
    // The speed falls with distance: 5 units away it is 0.2 + 2.5 = 2.7 units per second at factor
    // 1. The constant 0.2 keeps the ship from slowing toward a stop before it arrives.
    const float step = (0.2f + 0.5f * engine::distance(pos.xy(), kFlyInTarget)) * time().deltaTime * startMovementSpeed;
    Vec2 next = engine::moveTowards(pos.xy(), kFlyInTarget, step);
    object().setPosition(Vec3{next.x, next.y, 0});
    if (next.y > kFlyInDone) {
        startMovementFinished = true;
        // A finger put down during the fly-in never saw its Began phase: anchor it here so
        // the drag counts from where the ship arrived instead of from the origin.
        if (input().touchCount() > 0) anchor(fingerWorld(input().getTouch(0).position));
    }
}

void ShipMovement::onFrame() {
    if (!startMovementFinished) {
        flyIn();
        return;
    }
    if (input().touchCount() == 0) return;

    const engine::Touch& touch = input().getTouch(0);
    const Vec2 finger = fingerWorld(touch.position);
    if (touch.phase == engine::TouchPhase::Began) {
        anchor(finger);
        return;
    }
    if (touch.phase != engine::TouchPhase::Moved) return;

    touchCurrent = finger;
    touchDistance = touchCurrent - touchOrigin;
    shipDistance = touchDistance * inputScaling;
    shipCurrent = shipOrigin + shipDistance;
    if (clampToArea(shipCurrent, area_)) {
        // Further travel counts from the edge, so moving back moves the ship back at once.
        touchOrigin = touchCurrent;
        shipOrigin = shipCurrent;
    }
    const Vec2 next = engine::moveTowards(object().position().xy(), shipCurrent, speed * time().deltaTime);
    object().setPosition(Vec3{next.x, next.y, 0});
}

VORSILT_REGISTER(ShipMovement);
VORSILT_SHARED_RESET(&ShipMovement::resetStatics);

}  // namespace vorsilt
