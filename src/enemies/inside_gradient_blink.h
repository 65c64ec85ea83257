#pragma once
// Cycles its sprite through a fixed list of colours, `blinkDelay` seconds each.
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class InsideGradientBlink : public engine::Component {
public:
    float blinkDelay = 0;  // seconds per colour

    static constexpr int kColorCount = 6;
    static const engine::Color kColors[kColorCount];

    static void reflect(engine::Reflect<InsideGradientBlink>& r);
    void onStart() override;

private:
    engine::Routine Blink();
};

}  // namespace vorsilt
