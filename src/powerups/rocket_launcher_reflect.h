#pragma once
// The launchers' settings, for the two launcher types' reflect functions.
#include "platform/reflect.h"
#include "powerups/rocket_launcher.h"

namespace vorsilt {

template <class T>
void RocketLauncher::reflectLauncher(engine::Reflect<T>& r) {
    r.field("bullet", &RocketLauncher::bullet)
        .field("bulletColor", &RocketLauncher::bulletColor)
        .field("velocity", &RocketLauncher::velocity)
        .field("rateOfFire", &RocketLauncher::rateOfFire);
}

}  // namespace vorsilt
