#pragma once
// The vibration switch; the vibration gate reads the key it writes.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Toggle;
}

namespace vorsilt {

class VibrationToggle : public engine::Component {
public:
    // Switching on writes nothing this early after the scene loads, so the switch made
    // while the screen sets itself up never counts as the player's choice.
    static constexpr double kQuietSeconds = 5.0;

    engine::Handle<engine::Toggle> m_Toggle;  // unset: the toggle on this object

    // Registered on the toggle by the component itself.
    void ToggleValueChanged(engine::Toggle& change);

    static void reflect(engine::Reflect<VibrationToggle>& r);
    void onCreate() override;
    void onDestroy() override;

private:
    int listener_ = 0;
};

}  // namespace vorsilt
