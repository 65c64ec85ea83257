#pragma once
// Haptic cues, only when the player has vibration on.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Vibrate : public engine::Component {
public:
    static void VibrateIfOn();
};

}  // namespace vorsilt
