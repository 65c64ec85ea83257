/*
 * Runs the aiming and darting phases that the darters share, switched by the sign of `timer`. A
 * derived onFrame takes the frame time off `timer`, aims while it is negative (HideShadow, Find,
 * Wait) or else calls dartStep, then turns with LookSlowly and ends with runDueWaits, which
 * refills `timer` and so starts the dart. whereToLook links the phases: aiming keeps updating it,
 * darting leaves it fixed.
 */
#include "enemies/darter_movement.h"

#include "enemies/enemy_aim.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {

using engine::Vec3;

void DarterMovement::onStart() {
    if (objectShadow) {
        engine::Object& s = world().instantiate(*objectShadow, object().position(), engine::Quat::identity());
        // The darter is a child of its template's root, which carries the formation's scale.
        if (engine::Object* p = object().parent()) s.setLocalScale(p->localScale());
        shadow = &s;
    } else {
        engine::logLine(type().name + " on '" + object().path() + "': no objectShadow; it darts without a shadow");
    }
    // An object tagged Player must already exist here, because its position is read straight away.
    player = world().findWithTag(tags::Player);
    whereToLook = player->position();
    timer = -2;
}

// Pending waits die with the routines they stand for.
void DarterMovement::onDisable() { waiting_ = false; }

void DarterMovement::onDestroy() {
    if (shadow) world().destroy(*shadow);
}

bool DarterMovement::alive() const { return getComponent<engine::Collider>() != nullptr; }

void DarterMovement::Find() { whereToLook = player->position(); }

void DarterMovement::LookSlowly() {
    const engine::Quat target = engine::Quat::fromZ(
        aim::headingTo(object().position(), whereToLook, static_cast<float>(startRotation)));
    object().setRotation(aim::nlerp(object().rotation(), target, kLookRate * time().deltaTime));
}

// The shadow stays visible; it slides back under the darter a little each aim frame. Clearing
// `set` lets the next dart play its sound.
void DarterMovement::HideShadow() {
    set = false;
    engine::Object* s = shadow.get();
    if (!s) return;
    s->setPosition(engine::moveTowards(s->position(), object().position(), kShadowReturnSpeed * time().deltaTime));
    s->setRotation(object().rotation());
}

void DarterMovement::SetShadow() {
    engine::Object* s = shadow.get();
    if (!s) return;
    s->setPosition(Vec3{whereToLook.x, whereToLook.y, 0});
    s->setRotation(object().rotation());
    if (!s->activeSelf()) s->setActive(true);
    if (auto* sprite = s->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(true);
}

void DarterMovement::dartStep() {
    SetShadow();
    if (!set) {
        if (source && !dartSound.empty()) source->PlayOneShot(dartSound);
        set = true;
    }
    const Vec3 here = object().position();
    object().setPosition(engine::moveTowards(Vec3{here.x, here.y, 0}, Vec3{whereToLook.x, whereToLook.y, 0},
                                             speed * time().deltaTime));
}

// With waits of 1 s asked for from 10.0 on and timeBetweenMovements 2, the dart starts at 11.0.
// The last request, made about then, is due at 12.0, so `timer` is held at 2 until 12.0 and the
// dart ends near 14.0.
void DarterMovement::Wait(float seconds) {
    set = false;
    const double due = time().time + seconds;
    if (!waiting_) {
        waiting_ = true;
        firstDue_ = due;
        firstFrame_ = time().frameCount;
    }
    lastDue_ = due;
}

void DarterMovement::runDueWaits() {
    // The frame test matters for a wait of 0 seconds, which is already due in the frame that asks
    // for it.
    if (!waiting_ || time().frameCount == firstFrame_ || time().time < firstDue_) return;
    timer = timeBetweenMovements;
    if (time().time >= lastDue_) waiting_ = false;
}

}  // namespace vorsilt
