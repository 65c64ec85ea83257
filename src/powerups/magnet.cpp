/*
 * Moves its object towards the ship on each physics step, with a strength of the run-wide
 * staticPull times the object's own serializablePull. PowerUpManager raises staticPull, so one
 * magnet taken affects every object with this component.
 */
#include "powerups/magnet.h"

#include <cmath>

#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

void Magnet::resetStatics() { staticPull = 0; }

void Magnet::reflect(engine::Reflect<Magnet>& r) { r.field("serializablePull", &Magnet::serializablePull); }

void Magnet::onStart() { player = world().findWithTag(tags::Player); }

engine::Vec2 Magnet::pulled(engine::Vec2 from, engine::Vec2 to, float pull, float dt) {
    const float d = engine::distance(from, to);
    if (d <= 0) return to;
    // With pull 1.2 and dt 0.02, a distance of 2 gives a step of 0.006, while 0.1 gives 2.4, far
    // more than the distance left.
    const float step = pull / (d * d) * dt;
    // A tiny d can square to zero and make the step infinite; the object then stays put for this
    // step.
    if (!std::isfinite(step)) return from;
    return engine::moveTowards(from, to, step);
}

void Magnet::onPhysicsStep() {
    const float pull = staticPull * serializablePull;
    if (pull == 0) return;
    // With the ship gone the object stays where it is.
    const engine::Object* ship = player.get();
    if (!ship) return;
    const engine::Vec2 p = pulled(object().position().xy(), ship->position().xy(), pull, time().deltaTime);
    object().setPosition(engine::Vec3{p.x, p.y, 0});
}

VORSILT_REGISTER(Magnet);
VORSILT_SHARED_RESET(&Magnet::resetStatics);

}  // namespace vorsilt
