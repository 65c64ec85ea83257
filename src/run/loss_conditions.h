#pragma once
// Player damage: the hurt period, death, and the way back to the menu.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class LossConditions : public engine::Component {
public:
    static inline bool hurt = false;
    static inline bool hasLost = false;
    static void resetStatics();
};

}  // namespace vorsilt
