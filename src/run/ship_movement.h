#pragma once
// Relative one-finger steering of the ship, after its fly-in.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ShipMovement : public engine::Component {
public:
    static inline float inputScaling = 2.0f;
    static void resetStatics();
};

}  // namespace vorsilt
