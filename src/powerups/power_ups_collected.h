#pragma once
// The lifetime count of power-ups taken, as a statistics label.
#include "powerups/lifetime_counter_label.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PowerUpsCollected : public LifetimeCounterLabel {
public:
    PowerUpsCollected();
    static void reflect(engine::Reflect<PowerUpsCollected>& r);
};

}  // namespace vorsilt
