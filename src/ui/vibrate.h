#pragma once
// Haptic cues, only when the player has vibration on.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class World;
}

namespace vorsilt {

class Vibrate : public engine::Component {
public:
    static void VibrateIfOn();
    // The same, for interface events and animations.
    void VibrateWhenOn();
    static void reflect(engine::Reflect<Vibrate>& r);

private:
    static void vibrateIfOn(engine::World& world);
};

}  // namespace vorsilt
