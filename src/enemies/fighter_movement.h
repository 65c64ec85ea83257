#pragma once
// Descends to a random height and holds there with its guns switched on.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class FighterMovement : public engine::Component {
public:
    engine::Vec2 yposPositions;  // range of the stopping height
    float yPos = 0;

    static constexpr float kSpeed = 1;         // units per second
    static constexpr float kArrival = 0.01f;   // close enough to count as arrived

    static void reflect(engine::Reflect<FighterMovement>& r);
    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
