/*
 * Registers the component, which adds no fields or methods of its own.
 */
#include "ui/animator.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(animator);

}  // namespace vorsilt
