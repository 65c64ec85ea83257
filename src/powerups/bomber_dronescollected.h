#pragma once
// The lifetime count of bomb drones taken, as a statistics label.
#include "powerups/lifetime_counter_label.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class BomberDronescollected : public LifetimeCounterLabel {
public:
    BomberDronescollected();
    static void reflect(engine::Reflect<BomberDronescollected>& r);
};

}  // namespace vorsilt
