#pragma once
// Fires straight down the screen at a fixed rate.
#include "enemies/timed_gun.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyShootDown : public TimedGun {
public:

    static void reflect(engine::Reflect<EnemyShootDown>& r);
    void onFrame() override;

private:
    void shoot();
};

}  // namespace vorsilt
