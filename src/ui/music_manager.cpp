#include "ui/music_manager.h"

#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "progression/background_manager.h"
#include "run/keys.h"

namespace vorsilt {

void MusicManager::reflect(engine::Reflect<MusicManager>& r) {
    r.field("thisMusic", &MusicManager::thisMusic).field("comboPitch", &MusicManager::comboPitch);
}

void MusicManager::onCreate() {
    if (!store().hasKey(keys::music)) store().setInt(keys::music, 1);
    if (thisMusic.isNull()) thisMusic = getComponent<engine::AudioSource>();
}

void MusicManager::onFrame() {
    engine::AudioSource& music = thisMusic.deref();
    // Only a stored 0 silences: a record wiped by the reset button has no key, and the
    // music stays on as it would after a fresh start.
    engine::Store& s = store();
    if (s.hasKey(keys::music) && s.getInt(keys::music) == 0) {
        music.volume = 0;
        return;
    }
    music.volume = 1;
    music.pitch = BackgroundManager::GetInvertColor() == engine::Color::white() ? comboPitch : 1.0f;
}

VORSILT_REGISTER(MusicManager);

}  // namespace vorsilt
