#pragma once
// Drifts after the ship, then darts to where the ship last was, which its shadow marks.
#include "enemies/darter_movement.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyDartandFollow : public DarterMovement {
public:
    float followSpeed = 0;  // units per second while following
    float stopTime = 0;     // seconds of following before each dart

    static void reflect(engine::Reflect<EnemyDartandFollow>& r);
    void onFrame() override;

private:
    void DartMovement();
    void Dart();
    void Follow();
};

}  // namespace vorsilt
