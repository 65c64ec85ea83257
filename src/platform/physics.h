#pragma once
// Collider and body components on top of the trigger world. Every collider is a trigger:
// contacts are reported (enter, stay, exit) to the components of both objects, including
// disabled components; nothing is pushed apart.
#include "platform/object.h"
#include "platform/physics_world.h"
#include "platform/scene.h"

namespace engine {

template <class T> class Reflect;
struct PhysicsLayers;
class Rigidbody;

inline constexpr size_t kUnlisted = ~size_t{0};

class Collider : public Component {
public:
    Vec2 offset;
    bool is3D = false;  // a separate "3D" contact class (onTrigger3DEnter/Stay)
    static void reflectBase(Reflect<Collider>& r);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    phys::ColliderId id() const { return id_; }
    Rigidbody* attachedBody() const;

protected:
    virtual phys::ColliderDef shapeDef() const = 0;
    virtual void syncShape(phys::TriggerWorld& w) = 0;

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    phys::ColliderId id_;
    Handle<Rigidbody> body_;
    uint32_t pushedVersion_ = ~0u;
    size_t listIndex_ = kUnlisted;  // where it is in the system's colliders_
};

class CircleCollider final : public Collider {
public:
    float radius = 0.5f;
    static void reflect(Reflect<CircleCollider>& r);

protected:
    phys::ColliderDef shapeDef() const override;
    void syncShape(phys::TriggerWorld& w) override;

private:
    float pushedRadius_ = -1;
};

class BoxCollider final : public Collider {
public:
    Vec2 size{1, 1};
    static void reflect(Reflect<BoxCollider>& r);

protected:
    phys::ColliderDef shapeDef() const override;
    void syncShape(phys::TriggerWorld& w) override;

private:
    Vec2 pushedSize_{-1, -1};
};

// Moves its object by velocity (units per second) and angular velocity (degrees per
// second) in every physics step.
class Rigidbody final : public Component {
public:
    Vec2 velocity;
    float angularVelocity = 0;
    static void reflect(Reflect<Rigidbody>& r);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    phys::BodyId id() const { return id_; }

private:
    friend class PhysicsSystem;
    friend class Collider;
    phys::BodyId id_;
    uint32_t pulledVersion_ = ~0u;
    size_t listIndex_ = kUnlisted;  // where it is in the system's bodies_
};

// Owns the trigger world of a World and runs it in every physics step.
class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    void physicsStep(World& world) override;
    void sceneUnloaded(World& world) override;
    void applyLayers(const PhysicsLayers& layers);
    phys::TriggerWorld& triggers() { return triggers_; }
    // Colliders whose shapes contain the point (after the last step).
    void overlapPoint(Vec2 p, std::vector<Collider*>& out);

private:
    friend class Collider;
    friend class Rigidbody;
    void dispatch(Collider& self, Collider& other, phys::ContactEvent::Type type, bool is3D);
    // The live lists: each member knows its place, so leaving is O(1) (the last one takes
    // the place), however many bullets come and go in a frame.
    template <class V> static void list(std::vector<V*>& v, V& p);
    template <class V> static void unlist(std::vector<V*>& v, V& p);
    phys::TriggerWorld triggers_;
    std::vector<Collider*> colliders_;   // live ones, for pose sync
    std::vector<Rigidbody*> bodies_;
    std::vector<phys::ContactEvent> events_;
    std::vector<phys::ColliderId> query_;
};

}  // namespace engine
