#pragma once
// Draws a pickup or diamond towards the ship once the player has taken a magnet.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Magnet : public engine::Component {
public:
    static inline float staticPull = 0;  // raised by every magnet taken this run
    static void resetStatics();

    float serializablePull = 1;
    engine::Handle<engine::Object> player;  // the ship, found at start

    // Where an object at `from` ends up after one step of `dt` towards `to` with `pull`
    // (inverse-square, never past the target).
    static engine::Vec2 pulled(engine::Vec2 from, engine::Vec2 to, float pull, float dt);

    void onStart() override;
    void onPhysicsStep() override;
    static void reflect(engine::Reflect<Magnet>& r);
};

}  // namespace vorsilt
