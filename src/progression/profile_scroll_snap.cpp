/*
 * Registers ProfileScrollSnap as a component, with no code of its own.
 */
#include "progression/profile_scroll_snap.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(ProfileScrollSnap);

}  // namespace vorsilt
