/*
 * Turns its object about the z axis by rotationSpeed times the frame time, so the rate doesn't
 * depend on frame rate.
 */
#include "enemies/enemy_idle1.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyIdle1::reflect(engine::Reflect<EnemyIdle1>& r) { r.field("rotationSpeed", &EnemyIdle1::rotationSpeed); }

void EnemyIdle1::onFrame() {
    object().setLocalRotation(object().localRotation() * engine::Quat::fromZ(rotationSpeed * time().deltaTime));
}

VORSILT_REGISTER(EnemyIdle1);

}  // namespace vorsilt
