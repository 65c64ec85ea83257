/*
 * Holds its own copy of the angles, turns it a little each frame and writes all three back, so a
 * rotation set elsewhere is overwritten on the next frame.
 */
#include "powerups/diamond_idle.h"

#include <cmath>

#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void DiamondIdle::reflect(engine::Reflect<DiamondIdle>& r) {
    r.field("randZ", &DiamondIdle::randZ)
        .field("YrotationSpeed", &DiamondIdle::YrotationSpeed)
        .field("ZrotationSpeed", &DiamondIdle::ZrotationSpeed);
}

void DiamondIdle::onCreate() {
    angles_ = object().eulerAngles();
    if (randZ) {
        angles_.y += static_cast<float>(random().range(-180, 180));
        object().setEulerAngles(angles_);
    }
}

void DiamondIdle::onFrame() {
    const float scale = world().timeScale();
    // Wrapped, so a long-lived spin keeps its precision.
    angles_.y = std::fmod(angles_.y + YrotationSpeed * scale, 360.0f);
    // The remainder keeps its sign: 359 plus 3 becomes 2, and -359 minus 3 becomes -2.
    angles_.z = std::fmod(angles_.z + ZrotationSpeed * scale, 360.0f);
    object().setEulerAngles(angles_);
}

VORSILT_REGISTER(DiamondIdle);

}  // namespace vorsilt
