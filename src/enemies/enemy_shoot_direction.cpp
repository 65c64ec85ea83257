/*
 * Sets the animation trigger whenever the inherited due() reports a shot, then fires only if
 * onScreen(1) holds as well. The gun and animator settings are exposed by name through reflect.
 */
#include "enemies/enemy_shoot_direction.h"

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyShootDirection::reflect(engine::Reflect<EnemyShootDirection>& r) {
    r.field("bullet", &EnemyShootDirection::bullet)
        .field("velocity", &EnemyShootDirection::velocity)
        .field("rateOfFire", &EnemyShootDirection::rateOfFire)
        .field("mator", &EnemyShootDirection::mator)
        .field("Source", &EnemyShootDirection::Source);
}

void EnemyShootDirection::onFrame() {
    if (!due()) return;
    // The animation keeps the rhythm even while the gun is above the screen.
    if (engine::Animator* anim = mator.get()) anim->setTrigger("isShooting");
    if (onScreen(1)) shoot();
}

// The axis is read at each shot, so bullets already fired keep the direction they were given.
void EnemyShootDirection::shoot() { fireAlong(object().right().xy()); }

VORSILT_REGISTER(EnemyShootDirection);

}  // namespace vorsilt
