/*
 * Counts a timer down and, when it runs out, fires a fan of bullets built from the shared weapon
 * figures. onFrame hands over to fireVolley, which picks the colour and skips empty volleys;
 * fireFan then places the copies, with volleyAngle giving their directions. onStart has to come
 * before the first frame, since it makes rateOfFire and the length of ColorList usable as
 * divisors.
 */
#include "run/player_shooting.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/execution_order.h"
#include "run/stats.h"

namespace vorsilt {

using engine::Vec3;

void PlayerShooting::resetStatics() {
    rateOfFire = 0;
    size = 0;
    velocity = 0;
    numberOfBullets = 0;
    multipleBulletsAngle = 0;
    bulletDamage = 0;
    droneFireRateIncrease = 0;
    explodingEnemiesCollected = 0;
}

float PlayerShooting::SetExplodingBulletsChance(int baseChance) {
    if (explodingEnemiesCollected <= 0) return 0;
    return static_cast<float>(baseChance + 5 * explodingEnemiesCollected);
}

float PlayerShooting::volleyAngle(int i, int n, float halfAngle) {
    // Each bullet takes the middle of its own equal slice: n = 4 and halfAngle = 20 give -15, -5,
    // 5 and 15, and a lone bullet flies straight. n must not be zero.
    return -halfAngle + 2.0f * halfAngle * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

void PlayerShooting::reflect(engine::Reflect<PlayerShooting>& r) {
    r.field("bulletObject", &PlayerShooting::bulletObject)
        .field("start_velocity", &PlayerShooting::start_velocity)
        .field("ColorList", &PlayerShooting::ColorList);
}

void PlayerShooting::onStart() {
    world().setTimeScale(1);
    rateOfFire = 4.0;
    velocity = start_velocity;
    timer = 1.0 / rateOfFire;
    if (ColorList.empty()) {
        // The colour index is taken modulo the list's length: never let it be zero.
        engine::logLine("PlayerShooting on '" + object().path() + "': ColorList is empty; bullets stay white");
        ColorList.push_back(engine::Color::white());
    }
    if (!bulletObject) engine::logLine("PlayerShooting on '" + object().path() + "': no bulletObject; it fires nothing");
}

void PlayerShooting::onFrame() {
    timer -= time().deltaTime;
    // However long the frame was, at most one volley follows, because timer is set afresh and the
    // overshoot dropped.
    if (timer > 0) return;
    // The current rate, so a rate raised mid-run counts from the next volley.
    timer = 1.0 / rateOfFire;
    fireVolley();
    Stats::bulletsFired += std::max(numberOfBullets, 0);
}

void PlayerShooting::fireVolley() {
    const int n = numberOfBullets;
    const float halfAngle = multipleBulletsAngle;
    // With three colours, volleys 0, 1, 2, 3 use entries 0, 1, 2, 0. The count moves on even when
    // no bullet is fired.
    clrListIndex = clrCount % static_cast<int>(ColorList.size());
    ++clrCount;
    const engine::Color color = ColorList[static_cast<size_t>(clrListIndex)];
    if (n <= 0) return;

    const Vec3 here = object().position();
    fireFan(world(), bulletObject.deref(), Vec3{here.x, here.y, 0}, n, halfAngle, size, color,
            static_cast<float>(velocity));
}

void PlayerShooting::fireFan(engine::World& world, const engine::Object& original, Vec3 at, int n, float halfAngle,
                             float size, engine::Color color, float speed) {
    for (int i = 0; i < n; ++i) {
        engine::Object& bullet = world.instantiate(original, at, engine::Quat::identity());
        bullet.setLocalScale(Vec3{size, size, 1});
        bullet.setRotation(engine::Quat::fromZ(volleyAngle(i, n, halfAngle)));
        if (auto* sprite = bullet.getComponent<engine::SpriteRenderer>()) sprite->color = color;
        // up() follows the rotation set above, so the turn has to come first.
        if (auto* body = bullet.getComponent<engine::Rigidbody>()) body->velocity = bullet.up().xy() * speed;
    }
}

VORSILT_REGISTER_ORDERED(PlayerShooting, order::PlayerShooting);
VORSILT_SHARED_RESET(&PlayerShooting::resetStatics);

}  // namespace vorsilt
