#pragma once
// Fires along the gun's own sideways axis at a fixed rate, so the shots turn with the gun.
#include "enemies/timed_gun.h"

namespace engine {
template <class T> class Reflect;
class Animator;
}

namespace vorsilt {

class EnemyShootDirection : public TimedGun {
public:
    engine::Handle<engine::Animator> mator;  // told "isShooting" at every shot time

    static void reflect(engine::Reflect<EnemyShootDirection>& r);
    void onFrame() override;

private:
    void shoot();
};

}  // namespace vorsilt
