#include "ui/sound_effects_mute.h"

#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"

namespace vorsilt {

void SoundEffectsMute::reflect(engine::Reflect<SoundEffectsMute>& r) {
    r.field("myToggle", &SoundEffectsMute::myToggle)
        .method("ToggleAudioOnValueChange", &SoundEffectsMute::ToggleAudioOnValueChange);
}

void SoundEffectsMute::applyStored(engine::World& w) {
    engine::AudioSystem* audio = w.system<engine::AudioSystem>();
    if (!audio) return;
    const bool muted = w.store().hasKey(keys::soundeffects) && w.store().getInt(keys::soundeffects, 1) == 0;
    audio->setBusVolume(engine::AudioBus::Effects, muted ? 0.0f : 1.0f);
}

// The switch shows the effects bus as it is, so a screen opened again (or a relaunch)
// shows what was chosen before.
void SoundEffectsMute::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    applyStored(world());
    engine::AudioSystem* audio = world().system<engine::AudioSystem>();
    if (audio && audio->busVolume(engine::AudioBus::Effects) == 0.0f) myToggle->setIsOn(false);
}

// Only the effects: muting everything here also silenced the music, whose own switch
// said it was on.
void SoundEffectsMute::ToggleAudioOnValueChange(bool audioIn) {
    store().setInt(keys::soundeffects, audioIn ? 1 : 0);
    if (engine::AudioSystem* audio = world().system<engine::AudioSystem>())
        audio->setBusVolume(engine::AudioBus::Effects, audioIn ? 1.0f : 0.0f);
}

VORSILT_REGISTER(SoundEffectsMute);

}  // namespace vorsilt
