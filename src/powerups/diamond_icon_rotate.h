#pragma once
// The HUD's diamond icon: the target of flying diamonds, and its "Collected" animation.
// On a canvas the target is the world point under the icon, kept up to date as the
// screen or the layout changes.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Animator;
}

namespace vorsilt {

class DiamondIconRotate : public engine::Component {
public:
    static inline engine::Handle<engine::Animator> thisOne;
    static inline engine::Vec2 position{0, 0};
    static void resetStatics();

    // Plays the icon's "Collected" animation, if the icon exists.
    static void Animate();

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DiamondIconRotate>& r);
};

}  // namespace vorsilt
