/*
 * Registers a component that adds no behaviour of its own.
 */
#include "enemies/enemy_sound_manager.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(EnemySoundManager);

}  // namespace vorsilt
