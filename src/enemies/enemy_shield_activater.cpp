/*
 * Alternates between shield up and shield down on one countdown, and keeps the shield object and
 * the health component in opposite states. The current state is applied every frame before the
 * countdown may flip it, so a flip shows one frame later.
 */
#include "enemies/enemy_shield_activater.h"

#include "enemies/enemy_health.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void EnemyShieldActivater::reflect(engine::Reflect<EnemyShieldActivater>& r) {
    r.field("timeActive", &EnemyShieldActivater::timeActive)
        .field("timeInactive", &EnemyShieldActivater::timeInactive)
        .field("enemyShield", &EnemyShieldActivater::enemyShield);
}

void EnemyShieldActivater::onStart() {
    healthDetection = getComponent<EnemyHealth>();
    if (!healthDetection)
        engine::logLine("EnemyShieldActivater on '" + object().path() + "': no EnemyHealth; only the shield blinks");
}

void EnemyShieldActivater::onFrame() {
    timer -= time().deltaTime;
    ActivateAndDeactivate();
    if (timer <= 0) {
        // The duration is chosen from the state being left, so it must be set before the flip: a
        // lowered shield gets timeActive, then goes up.
        timer = shieldActive ? timeInactive : timeActive;
        shieldActive = !shieldActive;
    }
}

void EnemyShieldActivater::ActivateAndDeactivate() {
    EnemyHealth* health = healthDetection.get();
    // Without a health component the enemy counts as alive, so the shield keeps blinking.
    const bool alive = !health || health->currentHealth > 0;
    if (shieldActive && alive) {
        if (health) health->setEnabled(false);
        if (engine::Object* s = enemyShield.get()) s->setActive(true);
    } else {
        if (health) health->setEnabled(true);
        if (engine::Object* s = enemyShield.get()) s->setActive(false);
    }
}

VORSILT_REGISTER(EnemyShieldActivater);

}  // namespace vorsilt
