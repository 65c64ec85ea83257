/*
 * Gives the enemy movers and guns free functions that keep no state between calls. Angles here are
 * degrees from the x axis, while a projectile's front is its up axis, so upAlong takes a quarter
 * turn off. fire builds on upAlong, and setChildActive on liveChild, so both inherit their
 * handling of a zero direction and of children being destroyed.
 */
#include "enemies/enemy_aim.h"

#include <cmath>
#include <string>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace vorsilt::aim {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

float headingTo(Vec3 from, Vec3 to, float offsetDegrees) {
    return engine::det::atan2(to.y - from.y, to.x - from.x) * engine::kRad2Deg + offsetDegrees;
}

Quat nlerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = d < 0 ? -1.0f : 1.0f;  // q and -q are the same turn: take the short way
    Quat q{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
           a.w + (s * b.w - a.w) * t};
    // With the sign flip, two unit quaternions blend to a length of at least about 0.71, so the
    // test below only catches near-zero input, which cannot be normalised.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-6f) return b;
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat upAlong(Vec2 direction) {
    if (direction.sqrLength() < 1e-12f) return Quat::identity();
    // Direction (1, 0) has heading 0 and gives -90, which swings the up axis onto +x.
    return Quat::fromZ(engine::det::atan2(direction.y, direction.x) * engine::kRad2Deg - 90.0f);
}

engine::Object* liveChild(const engine::Object& parent, std::string_view name) {
    for (engine::Object* c : parent.children())
        if (c->name == name && !c->isDestroyed()) return c;
    return nullptr;
}

void setChildActive(const engine::Object& parent, std::string_view name, bool on) {
    if (engine::Object* c = liveChild(parent, name)) c->setActive(on);
}

bool belowTopEdge(engine::World& world, Vec3 position, float extraPixels, Vec3& screenPos) {
    const engine::Camera* cam = engine::Camera::main(world);
    if (!cam) return true;
    screenPos = cam->worldToScreenPoint(position);
    return screenPos.y < static_cast<float>(cam->pixelHeight()) + extraPixels;
}

engine::Object& fire(engine::World& world, const engine::Object& projectile, Vec3 position, Vec2 direction,
                     float speed) {
    engine::Object& copy = world.instantiate(projectile, Vec3{position.x, position.y, 0}, Quat::identity());
    copy.setRotation(upAlong(direction));
    // Velocity comes from the turned copy, not from `direction`: its length does not matter, and a
    // zero direction still flies straight up at `speed`.
    if (auto* body = copy.getComponent<engine::Rigidbody>()) body->velocity = copy.up().xy() * speed;
    return copy;
}

void setTrigger(const engine::Object& o, const char* trigger) {
    if (auto* anim = o.getComponent<engine::Animator>()) anim->setTrigger(trigger);
}

}  // namespace vorsilt::aim
