#pragma once
// A drone's rocket launcher: one homing rocket at a time, faster with every "Drones Faster Fire".
#include "powerups/rocket_launcher.h"

namespace vorsilt {

class DroneShootRocket : public RocketLauncher {
public:
    DroneShootRocket() : RocketLauncher(true) {}
    static void reflect(engine::Reflect<DroneShootRocket>& r);
};

}  // namespace vorsilt
