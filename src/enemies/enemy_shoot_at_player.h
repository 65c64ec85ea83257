#pragma once
// Fires at the ship at random intervals; a fresh interval each time the gun is switched on.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class EnemyShootAtPlayer : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> bullet;  // projectile template
    engine::Color color{1, 1, 1, 1};        // given to each bullet's sprite
    float velocity = 0;                     // units per second
    engine::Vec2 timeBetweenShots;          // range of the interval, seconds
    engine::Handle<engine::AudioSource> shootSound;

    // Run-time state.
    float timer = 0;
    engine::Vec3 screenPos;

    static void reflect(engine::Reflect<EnemyShootAtPlayer>& r);
    void onEnable() override;
    void onStart() override;
    void onFrame() override;

    void Shoot();

private:
    float drawInterval();
};

}  // namespace vorsilt
