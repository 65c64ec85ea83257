#pragma once
// The one seeded generator the game draws from, so a seed and a touch script replay a
// run exactly. PCG32: small, fast, identical on every platform and standard library.
#include <cstdint>

#include "platform/math.h"

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }
    // Where the sequence stands (two generators agree on every later draw when it matches).
    uint64_t state() const { return state_ ^ (inc_ * 0x9e3779b97f4a7c15ULL); }

    uint32_t next();
    // Whole number in [minInclusive, maxExclusive); min when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Real number in [min, max], both ends included.
    float range(float minInclusive, float maxInclusive);
    // Real number in [0, 1], both ends included.
    float value();
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();

private:
    uint64_t state_ = 0, inc_ = 0, seed_ = 0;
};

}  // namespace engine
