/*
 * Counts Timer down by each frame's deltaTime and destroys the owning object, not just this
 * component, at zero.
 */
#include "run/player_laser_expire.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void playerLaserExpire::reflect(engine::Reflect<playerLaserExpire>& r) { r.field("Timer", &playerLaserExpire::Timer); }

void playerLaserExpire::onFrame() {
    Timer -= time().deltaTime;
    if (Timer <= 0) world().destroy(object());
}

VORSILT_REGISTER(playerLaserExpire);

}  // namespace vorsilt
