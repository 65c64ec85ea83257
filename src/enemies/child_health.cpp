/*
 * Registers the ChildHealth marker component, which adds no behaviour of its own.
 */
#include "enemies/child_health.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(ChildHealth);

}  // namespace vorsilt
