#pragma once
// A milestone text that drifts away from where it appeared and goes when its animation
// switches its renderer off. Its outline takes the contrast colour unless it was tinted.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class OutlinedText : public engine::Component {
public:
    bool moveTopRight = false;  // toward the top right corner of the screen
    engine::Vec2 MoveLocation;  // the target, fixed when created
    float speed = 1;            // world units per second

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<OutlinedText>& r);
};

}  // namespace vorsilt
