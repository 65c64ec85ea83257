#pragma once
// A homing rocket: it turns towards the nearest object with its target tag, speeds up as
// its life runs down, blinks before it is spent, and then plays "Hit".
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "powerups/blink_sequences.h"

namespace engine {
template <class T> class Reflect;
class Rigidbody;
}

namespace vorsilt {

class Rocket : public engine::Component {
public:
    // Targets are sought only this close (2D distance, strictly below).
    static constexpr float kSearchRadius = 20;

    std::string TagTarget = "Enemy";
    float lifeTimer = 3;
    float MaxSpeed = 5;  // 0 once spent or shot down
    float rotateSpeed = 200;
    float blinkDelay = 0.05f;
    float accelerationConstant = 4;
    bool blink = true;
    engine::Handle<engine::Object> target;
    engine::Color startColor{1, 1, 1, 1};

    // The nearest object tagged `tag` within kSearchRadius of `from` (first found on a
    // tie), or nullptr.
    static engine::Object* nearestTarget(engine::World& world, const std::string& tag, engine::Vec2 from);

    void onStart() override;
    void onPhysicsStep() override;
    void onLateFrame() override;
    static void reflect(engine::Reflect<Rocket>& r);

private:
    void spend();
    auto blinkGoesOn();
    auto blinkPhase();
    engine::Handle<engine::Rigidbody> body_;
    // One blink sequence starts every step of the last 1.5 s; they pile up, as plain
    // records rather than routines, so a rocket in flight allocates nothing.
    BlinkSequences blinks_;
};

}  // namespace vorsilt
