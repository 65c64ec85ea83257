/*
 * Mirrors the stored vibration preference in a toggle and stores the changes made to it. Creation
 * finds the toggle, adds a listener and then sets the toggle from the store; destruction takes the
 * listener off again.
 */
#include "ui/vibration_toggle.h"

#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"

namespace vorsilt {

void VibrationToggle::reflect(engine::Reflect<VibrationToggle>& r) { r.field("m_Toggle", &VibrationToggle::m_Toggle); }

void VibrationToggle::onCreate() {
    if (m_Toggle.isNull()) m_Toggle = getComponent<engine::Toggle>();
    engine::Toggle& toggle = m_Toggle.deref();
    // Held by handle: the toggle may outlive this component.
    engine::Handle<VibrationToggle> self(this);
    engine::Handle<engine::Toggle> source(&toggle);
    listener_ = toggle.valueListeners.add([self, source](bool) {
        if (self && source) self->ToggleValueChanged(*source);
    });
    engine::Store& s = store();
    if (s.hasKey(keys::vibration)) {
        // Anything but 1 shows off, as the vibration gate treats it.
        toggle.setIsOn(s.getInt(keys::vibration) == 1);
    } else {
        toggle.setIsOn(true);
        // Written directly, since the listener stores no 1 during the quiet period.
        s.setInt(keys::vibration, 1);
    }
}

void VibrationToggle::onDestroy() {
    // The toggle may have gone first, and then there is nothing to remove.
    if (engine::Toggle* t = m_Toggle.get()) t->valueListeners.remove(listener_);
}

void VibrationToggle::ToggleValueChanged(engine::Toggle& change) {
    // Off is stored at any time, on only after the quiet period: switched on at 3 seconds, the
    // record keeps what it had.
    if (!change.isOn) store().setInt(keys::vibration, 0);
    else if (time().timeSinceLevelLoad > kQuietSeconds) store().setInt(keys::vibration, 1);
}

VORSILT_REGISTER(VibrationToggle);

}  // namespace vorsilt
