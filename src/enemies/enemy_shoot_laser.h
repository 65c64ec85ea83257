#pragma once
// Fires a laser straight down at a fixed rate; the last laser dies with the gun.
#include "enemies/timed_gun.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyShootLaser : public TimedGun {
public:
    engine::Handle<engine::Object> newBullet;  // the last laser fired

    static void reflect(engine::Reflect<EnemyShootLaser>& r);
    void onFrame() override;
    void onDestroy() override;

private:
    void shoot();
};

}  // namespace vorsilt
