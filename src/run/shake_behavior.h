#pragma once
// Camera shake, in real time.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ShakeBehavior : public engine::Component {
public:
    static inline float duration = 0.15f;
    static inline float shakeDuration = 0;
    static void resetStatics();
    static void TriggerShake();
};

}  // namespace vorsilt
