#pragma once
// Relative one-finger steering of the ship, after its fly-in.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class ShipMovement : public engine::Component {
public:
    static inline float inputScaling = 2.0f;
    static void resetStatics();

    // Settings.
    float speed = 30;               // top speed toward the target, units per second
    float startMovementSpeed = 1;   // fly-in speed factor

    // Drag state, world units.
    engine::Vec2 touchOrigin, touchCurrent, touchDistance;
    engine::Vec2 shipOrigin, shipCurrent, shipDistance;
    float cameraHeight = 0;  // half height of the view
    float cameraWidth = 0;   // half width of the view
    bool startMovementFinished = false;

    // Where the fly-in ends; control goes live once the ship is above kFlyInDone.
    static constexpr engine::Vec2 kFlyInTarget{0, -3};
    static constexpr float kFlyInDone = -3.1f;

    // Pulls `p` back onto the edge of the view rectangle [-w, w] x [-h, h] along the line
    // through the origin. Returns false (and leaves `p` alone) when it is inside or on it.
    static bool clampToView(engine::Vec2& p, float w, float h);

    static void reflect(engine::Reflect<ShipMovement>& r);
    void onStart() override;
    void onFrame() override;

private:
    void flyIn();
    engine::Vec2 fingerWorld(engine::Vec2 pixels) const;
    void anchor(engine::Vec2 fingerWorldPos);

    engine::Handle<engine::Camera> camera_;
};

}  // namespace vorsilt
