/*
 * Counts down a random wait, then fires a copy of the bullet template at the ship, provided the
 * gun has come below the top edge. The wait is drawn again on every enable and after every expiry,
 * whether or not a shot was made.
 */
#include "enemies/enemy_shoot_at_player.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void EnemyShootAtPlayer::reflect(engine::Reflect<EnemyShootAtPlayer>& r) {
    r.field("bullet", &EnemyShootAtPlayer::bullet)
        .field("color", &EnemyShootAtPlayer::color)
        .field("velocity", &EnemyShootAtPlayer::velocity)
        .field("timeBetweenShots", &EnemyShootAtPlayer::timeBetweenShots)
        .field("shootSound", &EnemyShootAtPlayer::shootSound);
}

float EnemyShootAtPlayer::drawInterval() { return random().range(timeBetweenShots.x, timeBetweenShots.y); }

// A snake's gun switched back on starts a new wait rather than firing at once.
void EnemyShootAtPlayer::onEnable() { timer = drawInterval(); }

void EnemyShootAtPlayer::onStart() {
    if (!bullet) engine::logLine("EnemyShootAtPlayer on '" + object().path() + "': no bullet; it fires nothing");
}

void EnemyShootAtPlayer::onFrame() {
    timer -= time().deltaTime;
    if (timer > 0) return;
    if (aim::belowTopEdge(world(), object().position(), 0, screenPos)) Shoot();
    // Redrawing even above the edge means a gun that enters the screen finishes its current wait
    // instead of firing at once.
    timer = drawInterval();
}

void EnemyShootAtPlayer::Shoot() {
    const engine::Object* ship = world().findWithTag(tags::Player);
    const engine::Object* tmpl = bullet.get();
    // With no ship or no template the shot is dropped, along with its animation and sound.
    if (!ship || !tmpl) return;
    const engine::Vec3 here = object().position();
    // Aims at where the ship is now, with no lead for its movement.
    engine::Object& shot = aim::fire(world(), *tmpl, here, (ship->position() - here).xy(), velocity);
    if (auto* sprite = shot.getComponent<engine::SpriteRenderer>()) sprite->color = color;
    aim::setTrigger(object(), "isShooting");
    // A sound still playing is not restarted, so quick shots share one playback.
    if (shootSound && !shootSound->isPlaying()) shootSound->Play();
}

VORSILT_REGISTER(EnemyShootAtPlayer);

}  // namespace vorsilt
