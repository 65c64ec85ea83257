#pragma once
// A rocket launcher that is no drone: the drones' fire-rate bonus does not apply.
#include "powerups/rocket_launcher.h"

namespace vorsilt {

class ShootRocket : public RocketLauncher {
public:
    ShootRocket() : RocketLauncher(false) {}
    static void reflect(engine::Reflect<ShootRocket>& r);
};

}  // namespace vorsilt
