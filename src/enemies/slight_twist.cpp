#include "enemies/slight_twist.h"

#include <cmath>

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void SlightTwist::reflect(engine::Reflect<SlightTwist>& r) {
    r.field("rotationSpeed", &SlightTwist::rotationSpeed).field("rotationConstraint", &SlightTwist::rotationConstraint);
}

void SlightTwist::onEnable() { object().setRotation(engine::Quat::identity()); }

// The step is per frame, not per second: the swing follows the frame rate.
void SlightTwist::onFrame() {
    const float step = rotationSpeed * engine::det::sin(static_cast<float>(time().time) * rotationConstraint);
    object().setLocalRotation(object().localRotation() * engine::Quat::fromZ(step));
}

VORSILT_REGISTER(SlightTwist);

}  // namespace vorsilt
