/*
 * Fires along (0, -1) whatever the gun's rotation, once due() and onScreen(0) both hold.
 */
#include "enemies/enemy_shoot_down.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyShootDown::reflect(engine::Reflect<EnemyShootDown>& r) {
    r.field("bullet", &EnemyShootDown::bullet)
        .field("velocity", &EnemyShootDown::velocity)
        .field("rateOfFire", &EnemyShootDown::rateOfFire)
        .field("Source", &EnemyShootDown::Source);
}

void EnemyShootDown::onFrame() {
    // due() comes first so that it is called every frame; swapped, it would be skipped while
    // onScreen(0) is false.
    if (due() && onScreen(0)) shoot();
}

void EnemyShootDown::shoot() {
    fireAlong({0, -1});
    aim::setTrigger(object(), "isShooting");
}

VORSILT_REGISTER(EnemyShootDown);

}  // namespace vorsilt
