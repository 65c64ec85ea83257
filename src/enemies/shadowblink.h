#pragma once
// Holds its sprite at a red-tinted version of its colour, refreshed every frame.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class shadowblink : public engine::Component {
public:
    float blinkDelay = 0.15f;
    engine::Color original;

    static constexpr float kPullRate = 5;  // towards red, per second of the frame

    static void reflect(engine::Reflect<shadowblink>& r);
    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;

private:
    // Each frame's blink first puts the colour back; the blink of half a delay earlier then
    // pulls it towards red. Every blink is the same, so the one of half a delay ago is
    // stood in for by the time since the first: no routine a frame.
    void Blink();
    double firstBlink_ = -1;
};

}  // namespace vorsilt
