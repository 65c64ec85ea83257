/*
 * The XY distance to the leader at start is the reference for every later frame. The object then
 * steps towards a point followDistance above the leader, by an amount proportional to how far the
 * current distance exceeds that reference.
 */
#include "enemies/follow_other_child.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

using engine::Vec2;
using engine::Vec3;

void FollowOtherChild::reflect(engine::Reflect<FollowOtherChild>& r) {
    r.field("followSpeed", &FollowOtherChild::followSpeed)
        .field("followDistance", &FollowOtherChild::followDistance)
        .field("Leader", &FollowOtherChild::Leader);
}

// Leader must refer to a live object here and in onFrame.
void FollowOtherChild::onStart() { startDist = engine::distance(Leader->position().xy(), object().position().xy()); }

void FollowOtherChild::onFrame() {
    const Vec2 leader = Leader->position().xy();
    const Vec2 here = object().position().xy();
    // With startDist 1, a distance of 1.5, followSpeed 5 and a frame of 0.02 s, the step below is
    // 0.5 * 5 * 0.02 = 0.05 units.
    currentDist = engine::distance(leader, here);
    // A negative step moves away from the point: nearer than at the start pushes back.
    const Vec2 next = engine::moveTowards(here, Vec2{leader.x, leader.y + followDistance},
                                          (currentDist - startDist) * followSpeed * time().deltaTime);
    object().setPosition(Vec3{next.x, next.y, 0});
}

VORSILT_REGISTER(FollowOtherChild);

}  // namespace vorsilt
