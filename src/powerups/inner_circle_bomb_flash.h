#pragma once
// A bomb's warning flash: contrast colour and red in turn; it shrinks away once its enemy
// has no health left.
#include "platform/object.h"
#include "powerups/flash_rhythm.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class InnerCircleBombFlash : public engine::Component {
public:
    float startSwitch = 0.5f;  // seconds per flash step
    float Timer = 0;
    float animationSpeed = 1.5f;

    void onFrame() override;
    void onLateFrame() override;
    static void reflect(engine::Reflect<InnerCircleBombFlash>& r);

private:
    bool enemyIsDead() const;
    FlashRhythm rhythm_;
};

}  // namespace vorsilt
