#pragma once
// The colour-fringe switch: turns the chromatic aberration of an effects profile on and
// off. The choice lives in the profile, not in the record.
#include "platform/effects.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Toggle;
}

namespace vorsilt {

class ChromaticAberationToggle : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object
    engine::ProfileRef profile;               // empty: the profile in force when created

    // Bound to the toggle's change in content.
    void ToggleChange(bool toggleOn);

    static void reflect(engine::Reflect<ChromaticAberationToggle>& r);
    void onCreate() override;

private:
    engine::EffectsProfile* findProfile();
    bool warned_ = false;  // one log line per component
};

}  // namespace vorsilt
