#pragma once
// The sound-effects switch: the application's global volume, for this session only.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Toggle;
}

namespace vorsilt {

class SoundEffectsMute : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object

    // Bound to the toggle's change in content.
    void ToggleAudioOnValueChange(bool audioIn);

    static void reflect(engine::Reflect<SoundEffectsMute>& r);
    void onCreate() override;
};

}  // namespace vorsilt
