/*
 * Flies a ship upward in steps scaled by frame time and puts it back below the view at a random
 * column once it has passed the top. The field x holds that column: it is set on creation and on
 * each return, and every step steers toward it. Once zoom has been called the speed stays raised,
 * because a return does not set it back.
 */
#include "ui/player_menu_movement.h"

#include "platform/camera.h"
#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

namespace {
constexpr float kZoomSpeed = 10;
}

engine::Camera& PlayerMenuMovement::camera() {
    if (!cam) cam = engine::Camera::main(world());
    return cam.deref();
}

void PlayerMenuMovement::onCreate() {
    speed = startSpeed;
    engine::Object& o = object();
    // In this scene the ship starts where it was placed and climbs its own column.
    if (o.scene().name() == "sc_Menu") {
        x = o.position().x;
        return;
    }
    engine::Camera& c = camera();
    // orthographicSize is half the view's height, so size 5 at aspect 0.5 gives a half width of
    // 2.5.
    const float half = c.aspect() * c.orthographicSize;
    x = random().range(-half, half);
    // Whole numbers drawn as the engine draws them: the upper bound is left out.
    o.setPosition({x, static_cast<float>(random().range(-20, -8)), o.position().z});
}

void PlayerMenuMovement::onFrame() {
    // Reduce motion: the decorative ship waits where it is.
    if (ComfortSettings::reduceMotion) return;
    engine::Camera& c = camera();
    const float s = c.orthographicSize, a = c.aspect();
    engine::Object& o = object();
    engine::Vec3 p = o.position();
    if (p.y < s + 1) {
        // The target lies a unit beyond the limit tested above, so the ship crosses it instead of
        // stopping short: size 5 tests 6 and aims at 7.
        engine::Vec2 next = engine::moveTowards(p.xy(), engine::Vec2{x, s + 2}, speed * time().deltaTime);
        o.setPosition({next.x, next.y, p.z});
        return;
    }
    // Keeps a unit clear of both side edges: size 5 at aspect 0.5 draws from -1.5 to 1.5.
    x = random().range(1 - a * s, a * s - 1);
    o.setPosition({x, static_cast<float>(random().range(-22, -8)), p.z});
}

void PlayerMenuMovement::zoom() { speed = kZoomSpeed; }

void PlayerMenuMovement::reflect(engine::Reflect<PlayerMenuMovement>& r) {
    r.field("cam", &PlayerMenuMovement::cam).field("startSpeed", &PlayerMenuMovement::startSpeed).method("zoom", &PlayerMenuMovement::zoom);
}

VORSILT_REGISTER(PlayerMenuMovement);

}  // namespace vorsilt
