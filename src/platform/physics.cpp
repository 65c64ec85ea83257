/*
 * Ties collider and body components to the trigger world and carries data both ways in each
 * physics step. A component gets its world id when first enabled and gives it up on destruction;
 * the packed handle stored as user data leads from an id back to its component. physicsStep pushes
 * changed transforms, shapes and velocities into the world, steps it, copies body poses back to
 * their objects, and then hands the contact events to dispatch. Version numbers on both sides tell
 * moves made by game code from those the system made itself.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/content.h"
#include "platform/reflect.h"

namespace engine {

VORSILT_WORLD_MODULE(10, PhysicsSystem);

namespace {
PhysicsSystem* systemOf(const Component& c) { return c.object().world().system<PhysicsSystem>(); }

float zAngle(const Object& o) { return o.rotation().zDegrees(); }
}  // namespace

// The index doubles as the membership flag, so adding a component that is already listed does
// nothing. Order in the list carries no meaning, as unlist reshuffles it.
template <class V>
void PhysicsSystem::list(std::vector<V*>& v, V& p) {
    if (p.listIndex_ != kUnlisted) return;
    p.listIndex_ = v.size();
    v.push_back(&p);
}

template <class V>
void PhysicsSystem::unlist(std::vector<V*>& v, V& p) {
    if (p.listIndex_ == kUnlisted) return;
    // With [A, B, C], removing A moves C to index 0 and leaves [C, B]. Because elements change
    // places, nothing may be unlisted while a loop runs over the same list.
    V* last = v.back();
    v[p.listIndex_] = last;
    last->listIndex_ = p.listIndex_;
    v.pop_back();
    // Has to come last: when p is itself the final element, the move above has just written its
    // old index back into it.
    p.listIndex_ = kUnlisted;
}

// ---- Collider ---------------------------------------------------------------------------

void Collider::reflectBase(Reflect<Collider>&) {}

Rigidbody* Collider::attachedBody() const { return body_.get(); }

// The first enable builds the world collider; later ones merely switch it on again. In between it
// keeps its id and its place in colliders_, so shape and transform changes still reach it while it
// is off.
void Collider::onEnable() {
    PhysicsSystem* sys = systemOf(*this);
    if (!sys) return;
    auto& w = sys->triggers_;
    if (!w.isValid(id_)) {
        phys::ColliderDef def = shapeDef();
        def.offset = offset;
        def.flag3D = is3D;
        // createCollider refuses layers out of range, so an odd object layer is pulled to the
        // nearest valid one instead of leaving the object without a collider.
        def.layer = std::clamp(object().layer, 0, phys::kLayerCount - 1);
        Vec3 s = object().lossyScale();
        def.scale = {s.x, s.y};
        def.userData = Handle<Component>(this).packed();
        // A body component that has not been enabled yet has no id. The collider then starts with
        // its own pose, and Rigidbody::onEnable attaches it later, so either order of enabling
        // works.
        if (Rigidbody* rb = object().getComponent<Rigidbody>(); rb && rb->id_.valid()) {
            def.body = rb->id_;
            body_ = rb;
        } else {
            def.pose = {object().position().xy(), zAngle(object())};
        }
        id_ = w.createCollider(def);
        // The definition already holds the current scale and pose, so physicsStep need not push
        // them until the transform changes again.
        pushedVersion_ = object().transformVersion();
        PhysicsSystem::list(sys->colliders_, *this);
    } else {
        w.setColliderEnabled(id_, true);
    }
}

void Collider::onDisable() {
    if (PhysicsSystem* sys = systemOf(*this)) sys->triggers_.setColliderEnabled(id_, false);
}

void Collider::onDestroy() {
    PhysicsSystem* sys = systemOf(*this);
    // A collider that was never enabled has no id and is in no list, so there is nothing to undo.
    if (!sys || !id_.valid()) return;
    sys->triggers_.destroyCollider(id_);
    id_ = {};
    PhysicsSystem::unlist(sys->colliders_, *this);
}

phys::ColliderDef CircleCollider::shapeDef() const {
    phys::ColliderDef d;
    d.shape = phys::ShapeType::Circle;
    d.radius = radius;
    return d;
}

void CircleCollider::syncShape(phys::TriggerWorld& w) {
    // pushedRadius_ starts at -1, so an ordinary radius is pushed once on the first step and after
    // that when game code changes it.
    if (radius != pushedRadius_) {
        w.setCircleRadius(id(), radius);
        pushedRadius_ = radius;
    }
}

void CircleCollider::reflect(Reflect<CircleCollider>& r) {
    r.field("radius", &CircleCollider::radius).field("offset", &Collider::offset).field("is3D", &Collider::is3D);
}

phys::ColliderDef BoxCollider::shapeDef() const {
    phys::ColliderDef d;
    d.shape = phys::ShapeType::Box;
    // The component stores full side lengths while the world wants half extents: a size of 3 by 1
    // becomes 1.5 by 0.5.
    d.halfExtents = size * 0.5f;
    return d;
}

void BoxCollider::syncShape(phys::TriggerWorld& w) {
    if (!(size == pushedSize_)) {
        w.setBoxHalfExtents(id(), size * 0.5f);
        pushedSize_ = size;
    }
}

void BoxCollider::reflect(Reflect<BoxCollider>& r) {
    r.field("size", &BoxCollider::size).field("offset", &Collider::offset).field("is3D", &Collider::is3D);
}

VORSILT_REGISTER(CircleCollider);
VORSILT_REGISTER(BoxCollider);

// ---- Rigidbody ---------------------------------------------------------------------------

void Rigidbody::reflect(Reflect<Rigidbody>& r) {
    r.field("velocity", &Rigidbody::velocity).field("angularVelocity", &Rigidbody::angularVelocity);
}
VORSILT_REGISTER(Rigidbody);

void Rigidbody::onEnable() {
    PhysicsSystem* sys = systemOf(*this);
    if (!sys) return;
    auto& w = sys->triggers_;
    if (!w.isValid(id_)) {
        phys::BodyDef def;
        def.position = object().position().xy();
        def.angle = zAngle(object());
        def.linearVelocity = velocity;
        def.angularVelocity = angularVelocity;
        def.userData = Handle<Component>(this).packed();
        id_ = w.createBody(def);
        pulledVersion_ = object().transformVersion();
    }
    // Outside the branch above because onDisable takes the body off the list but keeps its id, so
    // a second enable must list it again.
    PhysicsSystem::list(sys->bodies_, *this);
    // Colliders already on the object ride on the body from now on.
    std::vector<Collider*> cs;
    object().getComponents(cs);
    for (Collider* c : cs)
        if (w.isValid(c->id_) && !w.colliderBody(c->id_).valid()) {
            w.setColliderBody(c->id_, id_);
            c->body_ = this;
        }
}

void Rigidbody::onDisable() {
    PhysicsSystem* sys = systemOf(*this);
    if (!sys) return;
    // Off the list, the body no longer gets its velocity pushed or its pose pulled. The velocity
    // fields keep their values, so motion resumes with the first step after it is enabled again.
    PhysicsSystem::unlist(sys->bodies_, *this);
    sys->triggers_.setLinearVelocity(id_, {});  // a switched-off body stays where it is
    sys->triggers_.setAngularVelocity(id_, 0);
}

void Rigidbody::onDestroy() {
    PhysicsSystem* sys = systemOf(*this);
    if (!sys || !id_.valid()) return;
    PhysicsSystem::unlist(sys->bodies_, *this);  // already, unless it never heard its disable
    // The world detaches the colliders still riding on the body and leaves them at its last pose.
    sys->triggers_.destroyBody(id_);
    id_ = {};
}

// ---- the system ------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World&) {
    triggers_.reserve(256, 1024, 1024);
    colliders_.reserve(1024);
    bodies_.reserve(1024);
}

void PhysicsSystem::applyLayers(const PhysicsLayers& layers) {
    if (layers.allContact) return;
    // Clears the whole table first, so that exactly the listed pairs contact afterwards.
    for (int a = 0; a < phys::kLayerCount; ++a)
        for (int b = 0; b < phys::kLayerCount; ++b) triggers_.setLayerContacts(a, b, false);
    for (auto [a, b] : layers.contacts) triggers_.setLayerContacts(a, b, true);
}

void PhysicsSystem::sceneUnloaded(World&) {
    events_.clear();
    // Has an effect only when no body or collider is left alive; otherwise the world stays as it
    // is.
    triggers_.recycle();
}

void PhysicsSystem::physicsStep(World&) {
    const float dt = Time::kPhysicsStep;
    // Bodies: game code may have moved the object or changed the velocity since.
    for (Rigidbody* b : bodies_) {
        Object& o = b->object();
        // A version other than the one stored after the last pull means that something else moved
        // the object, and its pose then overrides the simulated one.
        if (o.transformVersion() != b->pulledVersion_) triggers_.setBodyPose(b->id_, o.position().xy(), zAngle(o));
        triggers_.setLinearVelocity(b->id_, b->velocity);
        triggers_.setAngularVelocity(b->id_, b->angularVelocity);
    }
    // Colliders without a body of their own follow their object's transform.
    for (Collider* c : colliders_) {
        Object& o = c->object();
        c->syncShape(triggers_);
        if (o.transformVersion() != c->pushedVersion_) {
            Vec3 s = o.lossyScale();
            // Scale is pushed for colliders on bodies too, since a body carries position and angle
            // but no scale. The pose is left out for them because the world refuses it.
            triggers_.setColliderScale(c->id_, {s.x, s.y});
            if (!c->body_) triggers_.setColliderPose(c->id_, o.position().xy(), zAngle(o));
            c->pushedVersion_ = o.transformVersion();
        }
    }
    triggers_.step(dt);
    for (Rigidbody* b : bodies_) {
        phys::Pose p = triggers_.bodyPose(b->id_);
        Object& o = b->object();
        // The simulation is flat, so the object's own z is read first and written back unchanged.
        Vec3 pos = o.position();
        o.setPosition({p.position.x, p.position.y, pos.z});
        // Objects that do not spin keep their rotation untouched.
        if (b->angularVelocity != 0) o.setRotation(Quat::fromZ(p.angle));
        // Taken after the writes above; otherwise the system's own move would look like one by
        // game code in the next step.
        b->pulledVersion_ = o.transformVersion();
    }
    // Contacts: read from a copy, as callbacks may create and destroy colliders.
    auto ev = triggers_.events();
    events_.assign(ev.begin(), ev.end());
    for (const auto& e : events_) {
        auto* a = static_cast<Collider*>(Handle<Component>::fromPacked(e.userA).get());
        auto* b = static_cast<Collider*>(Handle<Component>::fromPacked(e.userB).get());
        // A side that is gone, or on its way out, has nothing more to touch.
        if (!a || !b || a->object().isDestroyed() || b->object().isDestroyed()) continue;
        dispatch(*a, *b, e.type, e.is3D);
        // The first side's callbacks may have destroyed the second.
        a = static_cast<Collider*>(Handle<Component>::fromPacked(e.userA).get());
        b = static_cast<Collider*>(Handle<Component>::fromPacked(e.userB).get());
        if (a && b && !a->object().isDestroyed() && !b->object().isDestroyed()) dispatch(*b, *a, e.type, e.is3D);
    }
}

void PhysicsSystem::dispatch(Collider& self, Collider& other, phys::ContactEvent::Type type, bool is3D) {
    Object* targets[2] = {&self.object(), nullptr};
    // A collider whose body sits on another object reports to both objects. When they are the
    // same, the second target stays null so that no component hears the contact twice.
    if (Rigidbody* rb = self.attachedBody(); rb && rb->objectPtr() != targets[0]) targets[1] = rb->objectPtr();
    World& w = self.world();
    for (Object* o : targets) {
        if (!o || !o->activeInHierarchy() || o->isDestroyed()) continue;
        // Disabled components hear contacts too; inactive objects do not.
        const auto& comps = o->components();
        // Indexing with a fresh size check copes with callbacks that add components to the object.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component& c = *comps[i];
            uint32_t cb = c.type().callbacks;
            if (is3D) {
                if (!(cb & kOnTrigger3D)) continue;
                // The 3D class has enter and stay callbacks but no exit, so End events fall
                // through here unheard.
                if (type == phys::ContactEvent::Type::Begin) w.guarded(c, kOnTrigger3D, [&] { c.onTrigger3DEnter(other); });
                else if (type == phys::ContactEvent::Type::Stay) w.guarded(c, kOnTrigger3D, [&] { c.onTrigger3DStay(other); });
                continue;
            }
            switch (type) {
                case phys::ContactEvent::Type::Begin:
                    if (cb & kOnTriggerEnter) w.guarded(c, kOnTriggerEnter, [&] { c.onTriggerEnter(other); });
                    break;
                case phys::ContactEvent::Type::Stay:
                    if (cb & kOnTriggerStay) w.guarded(c, kOnTriggerStay, [&] { c.onTriggerStay(other); });
                    break;
                case phys::ContactEvent::Type::End:
                    if (cb & kOnTriggerExit) w.guarded(c, kOnTriggerExit, [&] { c.onTriggerExit(other); });
                    break;
            }
        }
    }
}

void PhysicsSystem::overlapPoint(Vec2 p, std::vector<Collider*>& out) {
    // Asks for all layers. query_ is a reused buffer that the world clears itself, whereas out is
    // appended to and keeps what the caller had in it.
    triggers_.overlapPoint(p, ~0u, query_);
    for (auto id : query_)
        if (auto* c = static_cast<Collider*>(Handle<Component>::fromPacked(triggers_.colliderUserData(id)).get()))
            out.push_back(c);
}

}  // namespace engine
