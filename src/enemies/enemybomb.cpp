/*
 * Counts a lifetime down by frame time and destroys the owning object on the first frame the
 * remainder is negative.
 */
#include "enemies/enemybomb.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void enemybomb::reflect(engine::Reflect<enemybomb>& r) { r.field("timer", &enemybomb::timer); }

void enemybomb::onFrame() {
    timer -= time().deltaTime;
    if (timer < 0 && !object().isDestroyed()) world().destroy(object());
}

VORSILT_REGISTER(enemybomb);

}  // namespace vorsilt
