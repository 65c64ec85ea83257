/*
 * Keeps a toggle and the stored music preference in step. Creation carries the store into the
 * toggle, or writes 1 where there is no key yet; after that, each change the toggle reports goes
 * straight to the store as 0 or 1.
 */
#include "ui/music_mute.h"

#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"

namespace vorsilt {

void MusicMute::reflect(engine::Reflect<MusicMute>& r) {
    r.field("myToggle", &MusicMute::myToggle).method("ToggleAudioOnValueChange", &MusicMute::ToggleAudioOnValueChange);
}

// The toggle is on in the scene; only a stored 0 switches it off.
void MusicMute::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    engine::Store& s = store();
    if (s.hasKey(keys::music)) {
        musicVolume = s.getInt(keys::music);
        if (musicVolume == 0) myToggle->setIsOn(false);
    } else {
        s.setInt(keys::music, 1);
        musicVolume = 1;
    }
}

void MusicMute::ToggleAudioOnValueChange(bool audioIn) {
    musicVolume = audioIn ? 1 : 0;
    store().setInt(keys::music, musicVolume);
}

VORSILT_REGISTER(MusicMute);

}  // namespace vorsilt
