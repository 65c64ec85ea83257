#pragma once
// The menu's decorative ship: it flies up through the screen and comes round again from
// below at a new place.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class PlayerMenuMovement : public engine::Component {
public:
    engine::Handle<engine::Camera> cam;  // unset: the main camera
    float x = 0;
    float startSpeed = 1.4f;
    float speed = 0;

    void onCreate() override;
    void onFrame() override;
    // Bound in the scene: the ship leaves at speed.
    void zoom();
    static void reflect(engine::Reflect<PlayerMenuMovement>& r);

private:
    engine::Camera& camera();
};

}  // namespace vorsilt
