#pragma once
// A glitching sprite: every `blinkLength` seconds it is drawn again at random, now and then
// hidden for a moment or flipped upside down.
#include <array>
#include <cstdint>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Blinking : public engine::Component {
public:
    bool hold = false;
    int blinkOccurance = 10;  // one draw in (blinkOccurance - 1) hides the sprite
    int flipOccurance = 3;    // draws below this (other than the hiding one) flip it
    float blinkLength = 0;    // seconds a draw holds

    void onFrame() override;
    void onLateFrame() override;
    void onDisable() override;
    static void reflect(engine::Reflect<Blinking>& r);

private:
    // Each draw lets go of `hold` blinkLength seconds later. A flipped draw lets go at once
    // and draws again the next frame, so several releases can be pending; they are kept as
    // a queue of due times (in draw order, so due order) instead of a routine per draw.
    struct Release {
        double due;
        int64_t frame;  // a release never happens in the frame of its draw
    };
    static constexpr int kMaxPending = 64;
    std::array<Release, kMaxPending> pending_{};
    int head_ = 0, count_ = 0;
};

}  // namespace vorsilt
