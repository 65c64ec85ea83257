#pragma once
// Relays a "3D" contact with the ship to an event set up in content.
#include <string>

#include "platform/event.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PlayerInteraction : public engine::Component {
public:
    std::string playerTag = "Player";
    engine::Event playerInteractionEvent;
    bool continuousInteraction = false;  // also every physics step while it stays inside

    static void reflect(engine::Reflect<PlayerInteraction>& r);
    void onTrigger3DEnter(engine::Collider& other) override;
    void onTrigger3DStay(engine::Collider& other) override;
};

}  // namespace vorsilt
