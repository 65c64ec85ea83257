#pragma once
// Spins at a constant rate.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyIdle1 : public engine::Component {
public:
    float rotationSpeed = 0;  // degrees per second

    static void reflect(engine::Reflect<EnemyIdle1>& r);
    void onFrame() override;
};

}  // namespace vorsilt
