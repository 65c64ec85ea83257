/*
 * Lets other parts switch an object on or off through methods registered by name. The object is
 * chosen anew on each call: the target if there is one, otherwise the component's own object.
 */
#include "platform/active_switch.h"

#include "platform/reflect.h"

namespace engine {

void ActiveSwitch::reflect(Reflect<ActiveSwitch>& r) {
    r.field("target", &ActiveSwitch::target)
        .method("Show", &ActiveSwitch::Show)
        .method("Hide", &ActiveSwitch::Hide)
        .method("Toggle", &ActiveSwitch::Toggle)
        .method("SetActive", &ActiveSwitch::SetActive);
}
VORSILT_REGISTER(ActiveSwitch);

void ActiveSwitch::SetActive(bool on) {
    Object& o = target.isNull() ? object() : *target;  // a destroyed target is a missing reference
    o.setActive(on);
}

void ActiveSwitch::Toggle() {
    Object& o = target.isNull() ? object() : *target;
    // Flips the state read at this moment, so a change made elsewhere since the last call is
    // respected.
    o.setActive(!o.activeSelf());
}

}  // namespace engine
