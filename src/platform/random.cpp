/*
 * Shapes the output of next() into integers, floats and points, so any change to how many draws a
 * method takes, or in which order, shifts every later result.
 */
#include "platform/random.h"

namespace engine {

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    // The shift drops the seed's top bit, but the XOR below still brings it into the state.
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined for rot 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    uint64_t limit = (0x100000000ULL / span) * span;
    uint64_t r;
    // For a span of 6 the limit is 4294967292, so the top four draws are retried.
    do r = next(); while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 bits over [0, 2^24] inclusive, so both 0 and 1 can come out.
    uint32_t r = next() % 16777217u;
    return static_cast<float>(r) / 16777216.0f;
}

float Random::range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        // Braces fix the draw order as x, y, z.
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrLength() <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrLength() <= 1.0f) return p;
    }
}

}  // namespace engine
