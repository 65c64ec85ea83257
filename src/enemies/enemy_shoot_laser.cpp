#include "enemies/enemy_shoot_laser.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void EnemyShootLaser::reflect(engine::Reflect<EnemyShootLaser>& r) {
    r.field("bullet", &EnemyShootLaser::bullet)
        .field("velocity", &EnemyShootLaser::velocity)
        .field("rateOfFire", &EnemyShootLaser::rateOfFire)
        .field("Source", &EnemyShootLaser::Source);
}

void EnemyShootLaser::onFrame() {
    if (due() && onScreen(0)) shoot();
}

void EnemyShootLaser::shoot() {
    engine::Object* laser = fireAlong({0, -1});
    // The ship lets a laser through (it is not stopped by the hit) only under this name.
    if (laser) laser->name = names::EnemyLaserShot;
    newBullet = laser;
    aim::setTrigger(object(), "isShooting");
}

// A laser never outlives its gun.
void EnemyShootLaser::onDestroy() {
    if (newBullet) world().destroy(*newBullet);
}

VORSILT_REGISTER(EnemyShootLaser);

}  // namespace vorsilt
