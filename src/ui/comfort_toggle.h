#pragma once
// A switch for one comfort setting ("ReduceFlashing" or "ReduceMotion"): shows the
// setting when created and applies a change at once. Used on the settings screen and on
// the first run's how-to-play panel.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Toggle;
}

namespace vorsilt {

class ComfortToggle : public engine::Component {
public:
    engine::Handle<engine::Toggle> myToggle;  // unset: the toggle on this object
    std::string setting;                      // "ReduceFlashing" or "ReduceMotion"

    // Bound to the toggle's change in content.
    void ToggleChange(bool toggleOn);

    static void reflect(engine::Reflect<ComfortToggle>& r);
    void onCreate() override;
    void onEnable() override;

private:
    bool* flag();
};

}  // namespace vorsilt
