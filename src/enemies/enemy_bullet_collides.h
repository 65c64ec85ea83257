#pragma once
// An enemy bullet that touches the ship plays its "Hit" animation, stops, and goes 3 s later.
#include "platform/object.h"

namespace engine {
class World;
class Collider;
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyBulletCollides : public engine::Component {
public:
    static constexpr float kRemoveDelay = 3;  // seconds for the hit animation to play out

    static void reflect(engine::Reflect<EnemyBulletCollides>& r);
    void onTriggerEnter(engine::Collider& other) override;

    // Also called by the ship's damage and the shields on a bullet they stop; the same
    // contact may reach it from both sides, so only the first call counts.
    void AnimThenDestroy();

private:
    bool stopped_ = false;
};

// What the ship and the shield rings do to an enemy bullet that touches them: take its
// collider and let it play its hit and go (a bullet without this component just goes).
// The laser shot is not stopped.
void stopEnemyBullet(engine::World& world, engine::Collider& bulletCollider);

}  // namespace vorsilt
