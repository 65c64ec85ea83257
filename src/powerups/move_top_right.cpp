#include "powerups/move_top_right.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "powerups/diamond_icon_rotate.h"
#include "run/keys.h"
#include "run/stats.h"

namespace vorsilt {

void MoveTopRight::resetStatics() { MoveLocation = {0, 0}; }

void MoveTopRight::reflect(engine::Reflect<MoveTopRight>& r) { r.field("speed", &MoveTopRight::speed); }

// The target is shared, so a new diamond also redirects those still in flight if the icon has
// moved since.
void MoveTopRight::onCreate() { MoveLocation = DiamondIconRotate::position; }

void MoveTopRight::onFrame() {
    const engine::Vec3 at = object().position();
    const engine::Vec2 p = engine::moveTowards(at.xy(), MoveLocation, speed * time().deltaTime);
    object().setPosition(engine::Vec3{p.x, p.y, at.z});
    const auto* sprite = getComponent<engine::SpriteRenderer>();
    // A switched-off sprite ends the flight early; destroying the object leads to onDestroy, which
    // does the counting.
    if ((sprite && !sprite->enabled()) || p.y == MoveLocation.y || p.x == MoveLocation.x) world().destroy(object());
}

// Also runs when the scene ends with the diamond still in flight: it still counts, in the
// record's lifetime count too when the run was recorded before it landed.
void MoveTopRight::onDestroy() {
    DiamondIconRotate::Animate();
    Stats::diamondsCollected += 1;
    if (Stats::recorded) store().addInt(keys::diamondscollected, 1);
}

VORSILT_REGISTER(MoveTopRight);
VORSILT_SHARED_RESET(&MoveTopRight::resetStatics);

}  // namespace vorsilt
