#pragma once
// Keeps its object on the ship (effects and rings that travel with it).
#include "platform/handle.h"
#include "platform/object.h"

namespace vorsilt {

class HugShip : public engine::Component {
public:
    void onStart() override;
    void onFrame() override;

private:
    engine::Handle<engine::Object> ship_;  // the object tagged "Player"
};

}  // namespace vorsilt
