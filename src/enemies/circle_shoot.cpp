/*
 * Fires rings of bullets at a steady rate, each ring in the next colour of a list. The fields
 * named in reflect are the settings; onStart checks them and resets the timer, and onFrame counts
 * it down and calls FireBullet, which copies the bullet template around the object's position.
 */
#include "enemies/circle_shoot.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void CircleShoot::reflect(engine::Reflect<CircleShoot>& r) {
    r.field("random", &CircleShoot::random)
        .field("bulletObject", &CircleShoot::bulletObject)
        .field("rateOfFire", &CircleShoot::rateOfFire)
        .field("velocity", &CircleShoot::velocity)
        .field("numberOfBullets", &CircleShoot::numberOfBullets)
        .field("ColorList", &CircleShoot::ColorList);
}

void CircleShoot::onStart() {
    // Zero makes the first onFrame fire at once instead of waiting a full interval.
    timer = 0;
    const std::string where = "CircleShoot on '" + object().path() + "': ";
    if (ColorList.empty()) {
        // The ring's colour is picked modulo the list's length: never let it be zero.
        engine::logLine(where + "ColorList is empty; rings stay white");
        ColorList.push_back(engine::Color::white());
    }
    if (numberOfBullets <= 0) engine::logLine(where + "numberOfBullets is not above 0; it fires nothing");
    if (!bulletObject) engine::logLine(where + "no bulletObject; it fires nothing");
}

void CircleShoot::onFrame() {
    timer -= time().deltaTime;
    if (timer > 0) return;
    // The rate is in rings per second: 2 gives a wait of 0.5 seconds. Time overshot by the last
    // frame is not carried over.
    timer = 1.0 / rateOfFire;
    FireBullet();
}

void CircleShoot::FireBullet() {
    const int n = numberOfBullets;
    // One offset is drawn for the whole ring, so the ring turns as a unit and its spacing stays
    // even.
    const int start = random ? world().random().range(-25, 25) : 0;
    if (ColorList.empty()) ColorList.push_back(engine::Color::white());
    // With three colours, counts 0, 1, 2, 3 pick entries 0, 1, 2, 0. The count moves on even when
    // the check below fires nothing.
    clrListIndex = clrCount % static_cast<int>(ColorList.size());
    ++clrCount;
    const engine::Color color = ColorList[static_cast<size_t>(clrListIndex)];
    const engine::Object* tmpl = bulletObject.get();
    if (n <= 0 || !tmpl) return;

    const engine::Vec3 here = object().position();
    for (int i = 1; i <= n; ++i) {
        engine::Object& b = world().instantiate(*tmpl, engine::Vec3{here.x, here.y, 0}, engine::Quat::identity());
        // The rotation must be set before the velocity, which is taken from the bullet's own up
        // direction.
        b.setRotation(engine::Quat::fromZ(static_cast<float>(ringAngle(i, n, start))));
        if (auto* sprite = b.getComponent<engine::SpriteRenderer>()) sprite->color = color;
        if (auto* body = b.getComponent<engine::Rigidbody>()) body->velocity = b.up().xy() * velocity;
    }
}

VORSILT_REGISTER(CircleShoot);

}  // namespace vorsilt
