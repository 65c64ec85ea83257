#pragma once
// Small pieces the enemy movers and guns share: headings, smooth turning, the guns'
// on-screen test, firing one projectile, and switching gun children.
#include <string_view>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {
class World;
}

namespace vorsilt::aim {

// Degrees about the screen normal from `from` towards `to`, plus a sprite's offset.
float headingTo(engine::Vec3 from, engine::Vec3 to, float offsetDegrees);

// Normalised linear interpolation along the shorter arc; t is clamped to [0, 1].
engine::Quat nlerp(engine::Quat a, engine::Quat b, float t);

// The rotation whose up axis points along `direction` (upright when it is zero).
engine::Quat upAlong(engine::Vec2 direction);

// A direct child by name that is not on its way out, or null.
engine::Object* liveChild(const engine::Object& parent, std::string_view name);
// Switches that child on or off when it is there.
void setChildActive(const engine::Object& parent, std::string_view name, bool on);

// Whether a gun at `position` may fire: its screen y (main camera) is below the screen's
// height plus `extraPixels`; the screen point goes to `screenPos`. A world without a
// camera has no top edge to be above.
bool belowTopEdge(engine::World& world, engine::Vec3 position, float extraPixels, engine::Vec3& screenPos);

// A copy of `projectile` at (x, y, 0) turned so its up axis points along `direction`,
// its body moving that way at `speed`.
engine::Object& fire(engine::World& world, const engine::Object& projectile, engine::Vec3 position,
                     engine::Vec2 direction, float speed);

// Sets an animation trigger on the object's animator, when it has one.
void setTrigger(const engine::Object& o, const char* trigger);

}  // namespace vorsilt::aim
