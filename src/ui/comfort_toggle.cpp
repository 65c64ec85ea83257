/*
 * Binds one toggle to the comfort flag that its setting text names. On enable the flag is copied
 * into the toggle, and a change of the toggle goes to ComfortSettings, which updates flag and
 * record together.
 */
#include "ui/comfort_toggle.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

void ComfortToggle::reflect(engine::Reflect<ComfortToggle>& r) {
    r.field("myToggle", &ComfortToggle::myToggle)
        .field("setting", &ComfortToggle::setting)
        .method("ToggleChange", &ComfortToggle::ToggleChange);
}

// Gives null for any other text; onEnable then leaves the toggle as it stands, and ToggleChange
// likewise ignores the change.
bool* ComfortToggle::flag() {
    if (setting == keys::ReduceFlashing) return &ComfortSettings::reduceFlashing;
    if (setting == keys::ReduceMotion) return &ComfortSettings::reduceMotion;
    return nullptr;
}

void ComfortToggle::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    if (!flag())
        engine::logLine(object().path() + ": ComfortToggle: setting '" + setting +
                        "' is neither \"ReduceFlashing\" nor \"ReduceMotion\"");
}

// Shown again after the other switch changed it (the panel and the settings screen).
void ComfortToggle::onEnable() {
    // Set without notifying, so that merely showing the flag is not taken for a change and written
    // to the record again.
    if (bool* f = flag())
        if (engine::Toggle* t = myToggle.get()) t->setIsOnWithoutNotify(*f);
}

void ComfortToggle::ToggleChange(bool toggleOn) {
    if (setting == keys::ReduceFlashing) ComfortSettings::setReduceFlashing(store(), toggleOn);
    else if (setting == keys::ReduceMotion) ComfortSettings::setReduceMotion(store(), toggleOn);
}

VORSILT_REGISTER(ComfortToggle);

}  // namespace vorsilt
