#pragma once
// The ring a shield drone carries: it stays on its drone and breaks on the first enemy
// bullet, without sound or count.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Collider;
}

namespace vorsilt {

class DroneShield : public engine::Component {
public:
    engine::Handle<engine::Object> thisParent;  // the drone it stays centred on

    // Plays "Dead", drops the collider and ends the ring 0.5 s later; later calls do nothing.
    void DropShield();
    bool dropped() const { return dropped_; }

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<DroneShield>& r);

private:
    bool dropped_ = false;
};

}  // namespace vorsilt
