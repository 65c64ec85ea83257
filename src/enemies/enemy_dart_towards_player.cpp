/*
 * Alternates between aiming on the spot and darting at the last aimed point, using the shared
 * darter phases. Once the collider is gone the darter stops moving and takes its shadow and shield
 * with it.
 */
#include "enemies/enemy_dart_towards_player.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyDartTowardsPlayer::reflect(engine::Reflect<EnemyDartTowardsPlayer>& r) { reflectDarter(r); }

void EnemyDartTowardsPlayer::onFrame() {
    timer -= time().deltaTime;
    if (!alive()) {
        if (shadow) world().destroy(*shadow);
        if (engine::Object* s = aim::liveChild(object(), "enemyshield")) world().destroy(*s);
        return;
    }
    DartMovement();
    LookSlowly();
    // Last in the frame, so a refilled `timer` first counts on the next frame, which then darts.
    runDueWaits();
}

void EnemyDartTowardsPlayer::DartMovement() {
    if (timer >= 0) {
        Move();
        return;
    }
    HideShadow();
    Find();
    Wait(kAimTime);
}

void EnemyDartTowardsPlayer::Move() { dartStep(); }

VORSILT_REGISTER(EnemyDartTowardsPlayer);

}  // namespace vorsilt
