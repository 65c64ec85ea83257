#include "run/player_bullets.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(PlayerBullets);

}  // namespace vorsilt
