#pragma once
// Panels, effects and menus that content may leave unset: showing or hiding a missing one
// does nothing, so a scene without it still runs.
#include "platform/handle.h"
#include "platform/object.h"

namespace vorsilt {

inline void showObject(const engine::Handle<engine::Object>& h, bool on) {
    if (engine::Object* o = h.get()) o->setActive(on);
}

}  // namespace vorsilt
