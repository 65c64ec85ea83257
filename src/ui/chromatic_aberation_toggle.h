#pragma once
// The colour-fringe switch: turns the chromatic aberration of an effects profile on and
// off. The player's choice is kept in the record and holds for every look (theme) from
// then on, also after a relaunch; until it is made, each look keeps its designed fringe.
#include "platform/effects.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class World;
class Toggle;
}

namespace vorsilt {

class ChromaticAberationToggle : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object
    engine::ProfileRef profile;               // empty: the profile in force when created

    // Bound to the toggle's change in content.
    void ToggleChange(bool toggleOn);

    // Puts the stored choice in force on every profile: every scene does so as it starts.
    static void applyStored(engine::World& world);

    static void reflect(engine::Reflect<ChromaticAberationToggle>& r);
    void onCreate() override;

private:
    engine::EffectsProfile* findProfile();
    bool warned_ = false;  // one log line per component
};

}  // namespace vorsilt
