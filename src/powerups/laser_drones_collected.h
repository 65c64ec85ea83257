#pragma once
// The lifetime count of laser drones taken, as a statistics label.
#include "powerups/lifetime_counter_label.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class LaserDronesCollected : public LifetimeCounterLabel {
public:
    LaserDronesCollected();
    static void reflect(engine::Reflect<LaserDronesCollected>& r);
};

}  // namespace vorsilt
