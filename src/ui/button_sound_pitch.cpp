/*
 * Counts a timer down each frame and, about every 1.1 seconds, either raises the audio source's
 * pitch by a random step or drops it to the low pitch.
 */
#include "ui/button_sound_pitch.h"

#include "platform/audio_source.h"
#include "platform/reflect.h"

namespace vorsilt {

void ButtonSoundPitch::reflect(engine::Reflect<ButtonSoundPitch>& r) {
    r.field("timer", &ButtonSoundPitch::timer).field("source", &ButtonSoundPitch::source);
}

void ButtonSoundPitch::onCreate() {
    if (source.isNull()) source = getComponent<engine::AudioSource>();
    random_.setSeed(world().random().seed() ^ 0xb0770915ULL);
}

void ButtonSoundPitch::onFrame() {
    timer -= time().deltaTime;
    if (timer >= 0) return;
    engine::AudioSource& s = source.deref();
    // The test comes before the step, so a pitch of 1.29 can still climb to just under 1.79 and
    // holds there until the next interval.
    if (s.pitch < kTopPitch) {
        // 24 random bits give every float step in [0, kMaxStep) and never kMaxStep itself.
        s.pitch += static_cast<float>(random_.next() >> 8) * (kMaxStep / 16777216.0f);
    } else {
        s.pitch = kLowPitch;
    }
    timer = kInterval;
}

VORSILT_REGISTER(ButtonSoundPitch);

}  // namespace vorsilt
