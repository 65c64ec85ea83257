#pragma once
// The music switch on the settings screen; the music players read the key it writes.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Toggle;
}

namespace vorsilt {

class MusicMute : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object
    int musicVolume = 1;                      // the stored preference, 0 or 1

    // Bound to the toggle's change in content.
    void ToggleAudioOnValueChange(bool audioIn);

    static void reflect(engine::Reflect<MusicMute>& r);
    void onCreate() override;
};

}  // namespace vorsilt
