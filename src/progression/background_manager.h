#pragma once
// The scene's background colour and the contrast colour everything else reads.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class BackgroundManager : public engine::Component {
public:
    static inline engine::Color BGColor{0, 0, 0, 0};
    static void resetStatics();
    // Opaque black on a light background, opaque white on a dark one.
    static engine::Color GetInvertColor();
};

}  // namespace vorsilt
