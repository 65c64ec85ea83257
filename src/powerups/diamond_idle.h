#pragma once
// Spins a diamond, per frame and with the engine's time scale (it stops while paused).
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class DiamondIdle : public engine::Component {
public:
    bool randZ = true;  // start at a random turn about y
    float YrotationSpeed = 0;  // degrees per frame at time scale 1
    float ZrotationSpeed = 0;

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DiamondIdle>& r);

private:
    // Kept here rather than read back from the rotation, whose decomposition may flip.
    engine::Vec3 angles_;
};

}  // namespace vorsilt
