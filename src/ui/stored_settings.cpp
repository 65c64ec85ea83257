/*
 * Hands the scene's world to two static functions, so neither switch has to be present in it.
 */
#include "ui/stored_settings.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "ui/chromatic_aberation_toggle.h"
#include "ui/sound_effects_mute.h"

namespace vorsilt {

void StoredSettings::onCreate() {
    SoundEffectsMute::applyStored(world());
    ChromaticAberationToggle::applyStored(world());
}

VORSILT_REGISTER(StoredSettings);

}  // namespace vorsilt
