#pragma once
// Locks its sprite to the colour it started with: another component's change lasts a frame.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ShadowColor : public engine::Component {
public:
    engine::Color color;

    static void reflect(engine::Reflect<ShadowColor>& r);
    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
