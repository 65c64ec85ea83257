#pragma once
// Rocks back and forth about its centre.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class SlightTwist : public engine::Component {
public:
    float rotationSpeed = 0;       // degrees per frame at the peak of the swing
    float rotationConstraint = 0;  // how fast the swing turns over

    static void reflect(engine::Reflect<SlightTwist>& r);
    void onEnable() override;
    void onFrame() override;
};

}  // namespace vorsilt
