#pragma once
// Wobbles the menu's button sound: its pitch climbs in random steps and falls back once
// it passes the top, so repeated taps do not all sound alike.
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/random.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class ButtonSoundPitch : public engine::Component {
public:
    float timer = 0;                             // seconds to the next step
    engine::Handle<engine::AudioSource> source;  // unset: the source on this object

    static constexpr float kTopPitch = 1.3f;
    static constexpr float kLowPitch = 0.85f;
    static constexpr float kMaxStep = 0.5f;      // steps are drawn from [0, kMaxStep)
    static constexpr float kInterval = 1.1f;

    static void reflect(engine::Reflect<ButtonSoundPitch>& r);
    void onCreate() override;
    void onFrame() override;

private:
    // Its own generator, so the menu's sounds never shift the game's random sequence.
    engine::Random random_;
};

}  // namespace vorsilt
