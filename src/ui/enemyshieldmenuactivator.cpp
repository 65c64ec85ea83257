/*
 * Switches a shield object on and off by turns, holding each state for its own time. The flag
 * flips when the timer runs out, and the object follows on the next frame.
 */
#include "ui/enemyshieldmenuactivator.h"

#include "platform/reflect.h"
#include "platform/time.h"

namespace vorsilt {

void enemyshieldmenuactivator::onFrame() {
    timer -= time().deltaTime;
    engine::Object& shield = enemyShield.deref();
    if (shield.activeSelf() != shieldActive) shield.setActive(shieldActive);
    if (timer <= 0) {
        // The time chosen is for the state about to begin, so a shield that is up now gets
        // timeInactive.
        timer = shieldActive ? timeInactive : timeActive;
        shieldActive = !shieldActive;
    }
}

void enemyshieldmenuactivator::reflect(engine::Reflect<enemyshieldmenuactivator>& r) {
    r.field("timeActive", &enemyshieldmenuactivator::timeActive)
        .field("timeInactive", &enemyshieldmenuactivator::timeInactive)
        .field("enemyShield", &enemyshieldmenuactivator::enemyShield);
}

VORSILT_REGISTER(enemyshieldmenuactivator);

}  // namespace vorsilt
