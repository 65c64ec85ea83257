/*
 * Supplies derived guns with a countdown, a screen check and a shot. The countdown subtracts a
 * whole frame on each call of due, so it must be called once per frame to keep the rate.
 */
#include "enemies/timed_gun.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace vorsilt {

void TimedGun::onStart() {
    // The first shot waits a full interval. A rate of 0 makes the interval infinite, and no
    // subtraction brings that down.
    timer = interval();
    if (!bullet) engine::logLine(type().name + " on '" + object().path() + "': no bullet; it fires nothing");
}

bool TimedGun::due() {
    timer -= time().deltaTime;
    if (timer > 0) return false;
    timer = interval();
    return true;
}

bool TimedGun::onScreen(float extraPixels) {
    return aim::belowTopEdge(world(), object().position(), extraPixels, screenPos);
}

engine::Object* TimedGun::fireAlong(engine::Vec2 direction) {
    engine::Object* shot = nullptr;
    if (const engine::Object* tmpl = bullet.get()) shot = &aim::fire(world(), *tmpl, object().position(), direction, velocity);
    // The sound does not depend on the template: a gun without a bullet is still heard.
    if (Source) Source->Play();
    return shot;
}

}  // namespace vorsilt
