#pragma once
// Aims at the ship for a second, then darts in a straight line to the aimed point, which
// its shadow marks.
#include "enemies/darter_movement.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyDartTowardsPlayer : public DarterMovement {
public:
    static constexpr float kAimTime = 1;  // seconds of aiming before each dart

    static void reflect(engine::Reflect<EnemyDartTowardsPlayer>& r);
    void onFrame() override;

private:
    void DartMovement();
    void Move();
};

}  // namespace vorsilt
