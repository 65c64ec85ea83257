#pragma once
// The "Wave": a circle released at the ship that grows and erases every enemy bullet it
// touches until its time runs out.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class CircleCollider;
class Collider;
}

namespace vorsilt {

class BulletClear : public engine::Component {
public:
    std::string startAudio;                 // clip name
    float colliderSizeIncreaseSpeed = 0.03f;  // radius per physics step at shared scale 1
    float maxRadiusSize = 1.75f;
    float timer = 1.6f;                       // seconds left

    void onStart() override;
    void onPhysicsStep() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<BulletClear>& r);

private:
    engine::Handle<engine::CircleCollider> collider_;
};

}  // namespace vorsilt
