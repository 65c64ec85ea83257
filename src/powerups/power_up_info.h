#pragma once
#include <string>

#include "platform/math.h"

namespace vorsilt {

// A power-up's floating text waiting to be shown: what, in which colour, and where the
// ship was when it was taken.
struct PowerUpInfo {
    std::string name;
    engine::Color color;
    engine::Vec3 location;
};

}  // namespace vorsilt
