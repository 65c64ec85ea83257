/*
 * Steers a rocket at one tagged target, counts its life down and retires it when the time is up.
 * The physics step does the work: it ages the rocket, starts blink sequences near the end, and
 * then either looks for a target or sets spin and velocity. The late frame only advances the
 * colour sequences that the physics step has started. Both read lifeTimer, which also drives the
 * speed.
 */
#include "powerups/rocket.h"

#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "progression/background_manager.h"

namespace vorsilt {

void Rocket::reflect(engine::Reflect<Rocket>& r) {
    r.field("TagTarget", &Rocket::TagTarget)
        .field("lifeTimer", &Rocket::lifeTimer)
        .field("MaxSpeed", &Rocket::MaxSpeed)
        .field("rotateSpeed", &Rocket::rotateSpeed)
        .field("blinkDelay", &Rocket::blinkDelay)
        .field("accelerationConstant", &Rocket::accelerationConstant)
        .field("blink", &Rocket::blink);
}

engine::Object* Rocket::nearestTarget(engine::World& world, const std::string& tag, engine::Vec2 from) {
    // One list for every rocket's search: capacity is kept, so searching allocates nothing.
    static std::vector<engine::Object*> candidates;
    // The list still holds the previous search's results, so it has to be emptied first.
    candidates.clear();
    world.findAllWithTag(tag, candidates);
    engine::Object* best = nullptr;
    float bestDist = kSearchRadius;
    for (engine::Object* o : candidates) {
        const float d = engine::distance(o->position().xy(), from);
        if (d < bestDist) {
            best = o;
            bestDist = d;
        }
    }
    return best;
}

void Rocket::onStart() {
    body_ = getComponent<engine::Rigidbody>();
    // Taken before any blinking, since the blink and spend() both return the sprite to this
    // colour.
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) startColor = sprite->color;
    blinks_.reserve();
}

// Each round: wait, start colour, wait, red, wait, contrast colour, wait; while the
// rocket lives, has a sprite and blinks at all.
auto Rocket::blinkGoesOn() {
    return [this] { return lifeTimer > 0 && blink && getComponent<engine::SpriteRenderer>() != nullptr; };
}

// Phase 0 changes no colour and only waits. With blinkDelay 0.05, a full round of four phases
// takes 0.2 s. The contrast colour is fetched anew each time.
auto Rocket::blinkPhase() {
    return [this](int phase) -> double {
        if (auto* sprite = getComponent<engine::SpriteRenderer>()) {
            if (phase == 1) sprite->color = startColor;
            else if (phase == 2) sprite->color = engine::Color::red();
            else if (phase == 3) sprite->color = BackgroundManager::GetInvertColor();
        }
        return blinkDelay;
    };
}

// Runs again on each later physics step while the "Hit" animation plays, because lifeTimer stays
// at or below 0. That is why the child lookups skip children already destroyed.
void Rocket::spend() {
    engine::Object& self = object();
    if (auto* c = getComponent<engine::Collider>()) world().destroy(*c);
    if (engine::Object* p = self.findChild("Particles"); p && !p->isDestroyed()) world().destroy(*p);
    if (auto* anim = getComponent<engine::Animator>()) anim->setBool("Hit", true);
    auto* sprite = getComponent<engine::SpriteRenderer>();
    if (sprite) sprite->color = startColor;
    MaxSpeed = 0;
    if (engine::Object* g = self.findChild("InsideGradient"); g && !g->isDestroyed()) world().destroy(*g);
    // With a sprite, the "Hit" animation ends the rocket.
    if (!sprite) world().destroy(self);
}

void Rocket::onPhysicsStep() {
    lifeTimer -= time().deltaTime;
    if (lifeTimer <= 0) spend();
    if (lifeTimer < 1.5f) blinks_.start(time().time, 4, blinkGoesOn(), blinkPhase(), [] {});

    engine::Object& self = object();
    if (!target) {
        // No target: keep the velocity and spin it has, and look again next step.
        target = nearestTarget(world(), TagTarget, self.position().xy());
        // Steering towards a target found here begins with the next physics step.
        return;
    }
    engine::Rigidbody& body = body_.deref();
    const engine::Vec3 up = self.up();
    const engine::Vec3 dir = engine::Vec3(target->position().xy() - self.position().xy()).normalized();
    const float c = engine::cross(dir, up).z;
    // The cross product is the sine of the angle between heading and target: 0 when aligned, so
    // the turn eases out. Facing up with the target to the right gives c = 1 and a spin of -200 at
    // the default rotateSpeed, which is clockwise.
    body.angularVelocity = -c * rotateSpeed;
    // Less life left means less is subtracted. With the defaults, speed is 5 - 4/4 = 4 at
    // lifeTimer 3 and 5 - 1/4 = 4.75 at 0.
    body.velocity = up.xy() * (MaxSpeed - (lifeTimer + 1) / accelerationConstant);
}

void Rocket::onLateFrame() {
    if (blinks_.running() > 0) blinks_.stepDue(time().time, 4, blinkGoesOn(), blinkPhase(), [] {});
}

VORSILT_REGISTER(Rocket);

}  // namespace vorsilt
