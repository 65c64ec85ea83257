/*
 * Registers a component that adds no behaviour to its object.
 */
#include "ui/music_on.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(musicOn);

}  // namespace vorsilt
