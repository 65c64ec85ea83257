#include "powerups/rocket_launcher.h"

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/player_shooting.h"

namespace vorsilt {

float RocketLauncher::rate() const {
    return rateOfFire + (addsDroneBonus_ ? PlayerShooting::droneFireRateIncrease : 0.0f);
}

void RocketLauncher::onStart() {
    const float draw = random().range(0.5f, 1.5f);  // drawn either way: the sequence stays the same
    timer = rate() > 0 ? draw / rate() : 0;
}

void RocketLauncher::onFrame() {
    timer -= time().deltaTime;
    if (timer > 0) return;
    if (rate() <= 0) {
        // No rate, no rockets (rather than a timer of infinity).
        if (!reportedNoRate_)
            engine::logLine(type().name + " on '" + object().path() + "': rateOfFire is not above 0; it fires nothing");
        reportedNoRate_ = true;
        timer = 1;
        return;
    }
    // Without a camera there is no top edge to hold fire behind.
    const engine::Camera* cam = engine::Camera::main(world());
    screenPos = cam ? cam->worldToScreenPoint(object().position()) : engine::Vec3{};
    if (!cam || screenPos.y < static_cast<float>(world().screen().height)) fire();
    timer = 1.0f / rate();
}

void RocketLauncher::fire() {
    engine::Object& rocket = world().instantiate(bullet.deref(), object().position(), engine::Quat::identity());
    if (auto* sprite = rocket.getComponent<engine::SpriteRenderer>()) sprite->color = bulletColor;
    if (auto* body = rocket.getComponent<engine::Rigidbody>()) body->velocity = rocket.up().xy() * velocity;
}

}  // namespace vorsilt
