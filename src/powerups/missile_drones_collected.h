#pragma once
// The lifetime count of missile drones taken, as a statistics label.
#include "powerups/lifetime_counter_label.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class MissileDronesCollected : public LifetimeCounterLabel {
public:
    MissileDronesCollected();
    static void reflect(engine::Reflect<MissileDronesCollected>& r);
};

}  // namespace vorsilt
