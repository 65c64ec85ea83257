/*
 * Runs one timer from warningTime down to -shotLength, switching the beam on once it passes zero
 * and destroying the whole object at the end.
 */
#include "enemies/enemy_laser.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyLaser::reflect(engine::Reflect<EnemyLaser>& r) {
    r.field("shot", &EnemyLaser::shot).field("warningTime", &EnemyLaser::warningTime).field("shotLength", &EnemyLaser::shotLength);
}

void EnemyLaser::onStart() { timer = warningTime; }

void EnemyLaser::onFrame() {
    timer -= time().deltaTime;
    // With warningTime 2 and shotLength 1, the beam is on from second 2 to second 3.
    if (timer <= 0 && timer > -shotLength)
        if (engine::Object* beam = shot.get()) beam->setActive(true);
    if (timer <= -shotLength && !object().isDestroyed()) world().destroy(object());
}

VORSILT_REGISTER(EnemyLaser);

}  // namespace vorsilt
