#pragma once
// Keyboard steering for desktop builds: arrow-style keys move the ship, and leaving the
// screen wraps it to the opposite edge. Beside a ShipMovement, the keys steer within its
// play area once the fly-in is over.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class ShipMovement;

class DesktopMovement : public engine::Component {
public:
    float speed = 0.1f;                // units per second
    engine::Handle<engine::Camera> c;  // the main camera when not set
    engine::Vec3 screenPos;            // the ship in pixels, refreshed every frame

    static void reflect(engine::Reflect<DesktopMovement>& r);
    void onStart() override;
    void onFrame() override;

private:
    engine::Handle<ShipMovement> touch_;  // the touch controller beside it, if any
};

}  // namespace vorsilt
