/*
 * Registers the type and nothing more, its class body being empty.
 */
#include "progression/viewport_image.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(viewportImage);

}  // namespace vorsilt
