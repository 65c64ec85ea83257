/*
 * Builds a mission's description from its settings and registers those settings.
 */
#include "progression/acheivement.h"

#include "platform/reflect.h"

namespace vorsilt {

// Verb "Destroy", goalValue 50 and units "enemies" give "Destroy 50 enemies in one run". It
// assigns before appending, so repeated calls do not pile up text.
void Acheivement::setDescription() {
    description = verb + " " + std::to_string(goalValue) + " " + units;
    if (!lifetime) description += " in one run";
}

void Acheivement::onCreate() { setDescription(); }

void Acheivement::reflect(engine::Reflect<Acheivement>& r) {
    r.field("goalValue", &Acheivement::goalValue)
        .field("reward", &Acheivement::reward).nonNegative()
        .field("verb", &Acheivement::verb)
        .field("units", &Acheivement::units)
        .field("stat", &Acheivement::stat)
        .field("lifetime", &Acheivement::lifetime);
}

VORSILT_REGISTER(Acheivement);

}  // namespace vorsilt
