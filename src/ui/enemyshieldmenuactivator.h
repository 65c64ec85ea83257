#pragma once
// The menu's shielded enemy: its shield comes and goes on a timer.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class enemyshieldmenuactivator : public engine::Component {
public:
    float timeActive = 0;    // seconds the shield stays up
    float timeInactive = 0;  // seconds it stays down
    float timer = 0;
    engine::Handle<engine::Object> enemyShield;
    bool shieldActive = false;

    void onFrame() override;
    static void reflect(engine::Reflect<enemyshieldmenuactivator>& r);
};

}  // namespace vorsilt
