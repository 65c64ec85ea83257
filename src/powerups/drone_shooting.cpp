/*
 * Counts down to the next volley, sets the wait again and hands a fan of bullets to the player's
 * shooting code. Each volley takes the next colour in the list, so the start has to run first to
 * make sure the list holds at least one.
 */
#include "powerups/drone_shooting.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/player_shooting.h"
#include "run/stats.h"

namespace vorsilt {

void DroneShooting::reflect(engine::Reflect<DroneShooting>& r) {
    r.field("bulletObject", &DroneShooting::bulletObject)
        .field("rateOfFire", &DroneShooting::rateOfFire)
        .field("numberOfBullets", &DroneShooting::numberOfBullets)
        .field("multipleBulletsAngle", &DroneShooting::multipleBulletsAngle)
        .field("size", &DroneShooting::size)
        .field("velocity", &DroneShooting::velocity)
        .field("ColorList", &DroneShooting::ColorList);
}

void DroneShooting::onStart() {
    // The volley takes its colour index modulo the list's size, and an empty list would make that
    // a division by zero.
    if (ColorList.empty()) {
        engine::logLine("DroneShooting on '" + object().path() + "': ColorList is empty; bullets stay white");
        ColorList.push_back(engine::Color::white());
    }
    // A random first wait, so drones made together do not fire in step.
    timer = static_cast<double>(random().range(0.5f, 1.5f)) / (rateOfFire + PlayerShooting::droneFireRateIncrease);
}

void DroneShooting::onFrame() {
    timer -= time().deltaTime;
    if (timer > 0) return;
    // The wait is set afresh, so time past zero is dropped and a frame fires at most one volley. A
    // rate of 1 with a bonus of 1 waits 0.5 s.
    timer = 1.0 / (rateOfFire + PlayerShooting::droneFireRateIncrease);
    fireVolley();
    // The clamp keeps a negative bullet count from lowering the total.
    Stats::bulletsFired += std::max(numberOfBullets, 0);
}

void DroneShooting::fireVolley() {
    const int n = numberOfBullets;
    // Three colours give the indices 0, 1, 2 and then 0 again; the count moves on even when no
    // bullets are fired.
    clrListIndex = clrCount % static_cast<int>(ColorList.size());
    ++clrCount;
    const engine::Color color = ColorList[static_cast<size_t>(clrListIndex)];
    if (n <= 0) return;
    const engine::Object& original = bulletObject.deref();
    const engine::Vec3 here = object().position();
    // Along the bullet's down direction: a negative velocity fires upwards.
    PlayerShooting::fireFan(world(), original, engine::Vec3{here.x, here.y - 0.2f, 0}, n, multipleBulletsAngle, size,
                            color, -static_cast<float>(velocity));
}

VORSILT_REGISTER(DroneShooting);

}  // namespace vorsilt
