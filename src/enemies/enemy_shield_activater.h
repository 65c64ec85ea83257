#pragma once
// Raises and lowers an enemy's shield on a fixed rhythm; while it is up the enemy's health
// component is switched off. A dead enemy always has its shield down.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyHealth;

class EnemyShieldActivater : public engine::Component {
public:
    // Settings.
    float timeActive = 0;    // seconds the shield stays up
    float timeInactive = 0;  // seconds it stays down
    engine::Handle<engine::Object> enemyShield;

    // Run-time state.
    float timer = 0;  // 0: the first frame arms the shield
    engine::Handle<EnemyHealth> healthDetection;
    bool shieldActive = false;

    static void reflect(engine::Reflect<EnemyShieldActivater>& r);
    void onStart() override;
    void onFrame() override;

    void ActivateAndDeactivate();
};

}  // namespace vorsilt
