#include "ui/vibrate.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "run/keys.h"

namespace vorsilt {

void Vibrate::VibrateIfOn() {
    if (engine::World* world = engine::World::current()) vibrateIfOn(*world);
}

void Vibrate::VibrateWhenOn() { vibrateIfOn(world()); }

// Only the settings switch writes the key, so a fresh install stays still; any value but
// 1 (including one of another type) counts as off.
void Vibrate::vibrateIfOn(engine::World& world) {
    engine::Store& store = world.store();
    if (!store.hasKey(keys::vibration)) return;
    if (store.getInt(keys::vibration) == 1) world.services().vibration().vibrate();
}

void Vibrate::reflect(engine::Reflect<Vibrate>& r) { r.method("VibrateWhenOn", &Vibrate::VibrateWhenOn); }

VORSILT_REGISTER(Vibrate);

}  // namespace vorsilt
