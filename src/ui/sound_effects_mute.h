#pragma once
// The sound-effects switch: the volume of the effects bus (the music keeps its own
// switch), kept in the record so it holds after a relaunch.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class World;
class Toggle;
}

namespace vorsilt {

class SoundEffectsMute : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object

    // Bound to the toggle's change in content.
    void ToggleAudioOnValueChange(bool audioIn);

    // Puts the stored choice in force: every scene does so as it starts.
    static void applyStored(engine::World& world);

    static void reflect(engine::Reflect<SoundEffectsMute>& r);
    void onCreate() override;
};

}  // namespace vorsilt
