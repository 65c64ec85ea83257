/*
 * Alternates between chasing the ship and darting to its last followed position, using the shared
 * darter phases. Follow both moves the darter and renews the wait that will start the dart, so
 * stopTime runs from the first frame of following.
 */
#include "enemies/enemy_dartand_follow.h"

#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

using engine::Vec3;

void EnemyDartandFollow::reflect(engine::Reflect<EnemyDartandFollow>& r) {
    // Lists the shared settings on this type first, then adds the two that only this darter has.
    reflectDarter(r);
    r.field("followSpeed", &EnemyDartandFollow::followSpeed).field("stopTime", &EnemyDartandFollow::stopTime);
}

void EnemyDartandFollow::onFrame() {
    timer -= time().deltaTime;
    if (!alive()) {
        if (shadow) world().destroy(*shadow);
        return;
    }
    DartMovement();
    LookSlowly();
    runDueWaits();
}

void EnemyDartandFollow::DartMovement() {
    if (timer >= 0) {
        Dart();
        return;
    }
    HideShadow();
    Find();
    Follow();
}

void EnemyDartandFollow::Dart() { dartStep(); }

void EnemyDartandFollow::Follow() {
    const Vec3 ship = player->position();
    const Vec3 here = object().position();
    object().setPosition(
        engine::moveTowards(Vec3{here.x, here.y, 0}, Vec3{ship.x, ship.y, 0}, followSpeed * time().deltaTime));
    // Follow records the ship's position on each of its frames, so the dart goes to the last one
    // and does not track the ship afterwards.
    whereToLook = ship;
    Wait(stopTime);
}

VORSILT_REGISTER(EnemyDartandFollow);

}  // namespace vorsilt
