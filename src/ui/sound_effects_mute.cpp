/*
 * Ties a toggle to the audio system's global volume and writes nothing to the store. Creation
 * switches the toggle off if the volume is already 0; after that each change sets the volume to 1
 * or 0. Without an audio system the toggle keeps its state and changes have no effect.
 */
#include "ui/sound_effects_mute.h"

#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/widgets/toggle.h"

namespace vorsilt {

void SoundEffectsMute::reflect(engine::Reflect<SoundEffectsMute>& r) {
    r.field("myToggle", &SoundEffectsMute::myToggle)
        .method("ToggleAudioOnValueChange", &SoundEffectsMute::ToggleAudioOnValueChange);
}

// The volume outlives the scene, so a screen opened again shows what was chosen before.
void SoundEffectsMute::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    engine::AudioSystem* audio = world().system<engine::AudioSystem>();
    if (audio && audio->globalVolume() == 0.0f) myToggle->setIsOn(false);
}

void SoundEffectsMute::ToggleAudioOnValueChange(bool audioIn) {
    if (engine::AudioSystem* audio = world().system<engine::AudioSystem>()) audio->setGlobalVolume(audioIn ? 1.0f : 0.0f);
}

VORSILT_REGISTER(SoundEffectsMute);

}  // namespace vorsilt
