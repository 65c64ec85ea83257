#pragma once
// The warning flash's rhythm, shared by the world and interface flashes: when the timer
// runs out the sprite shows the contrast colour, and `startSwitch` seconds later it turns
// red and the timer restarts. Every frame the timer stays out a further wait begins, and
// each one restarts the timer when it ends; so red lasts until the last of them is over,
// about twice `startSwitch`. The waits end in the order they began, one a frame, so two
// times stand for all of them and the flash allocates nothing.
//
// With "Reduce flashing" the colour glides to each new one over about a quarter second
// instead of switching: the warning keeps its rhythm and its red, without the hard cut.
#include <algorithm>

#include "platform/math.h"

namespace vorsilt {

struct FlashRhythm {
    bool pending = false;
    double firstEnd = 0;  // the earliest wait still running ends then (scaled seconds)
    double lastEnd = 0;   // the latest one

    // In the frame: true when the sprite turns to its contrast colour now.
    bool frame(float& timer, float deltaTime, double now, float startSwitch) {
        timer -= deltaTime;
        if (timer >= 0) return false;
        const double end = now + static_cast<double>(startSwitch);
        if (!pending) firstEnd = end;
        pending = true;
        lastEnd = end;
        return true;
    }
    // After the frame's waits have run: true when the sprite turns red now.
    bool late(float& timer, double now, float startSwitch) {
        if (!pending || now < firstEnd) return false;
        timer = startSwitch;
        if (now >= lastEnd) pending = false;
        return true;
    }

    // Shows `c`: at once, or (`soft`) as the colour `glide` moves towards.
    void show(engine::Color& colour, engine::Color c, bool soft) {
        target = c;
        hasTarget = true;
        if (!soft) colour = c;
    }
    void glide(engine::Color& colour, float deltaTime) const {
        if (hasTarget) colour = engine::lerp(colour, target, std::min(1.0f, deltaTime * kGlideRate));
    }

    static constexpr float kGlideRate = 8;  // per second: 0.25 s goes 86 % of the way
    engine::Color target;
    bool hasTarget = false;
};

}  // namespace vorsilt
