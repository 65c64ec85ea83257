#pragma once
// Trigger-only 2D physics server: bodies that move by their velocities, circle and box
// colliders, a layer contact matrix, and Begin/Stay/End overlap events per step.
// Flat arrays addressed by small generational ids; it knows nothing about objects or
// components (those put their handle into userData).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine::phys {

constexpr int kLayerCount = 32;

// Handles: slot index + 1 (0 means none) and the slot's generation, so a stale id
// left behind after a destroy is recognised instead of addressing a newcomer.
struct BodyId {
    uint32_t index1 = 0;
    uint32_t generation = 0;
    constexpr bool valid() const { return index1 != 0; }
    constexpr bool operator==(const BodyId&) const = default;
};

struct ColliderId {
    uint32_t index1 = 0;
    uint32_t generation = 0;
    constexpr bool valid() const { return index1 != 0; }
    constexpr bool operator==(const ColliderId&) const = default;
};

struct Pose {
    Vec2 position;
    float angle = 0;  // degrees, counter-clockwise
    constexpr bool operator==(const Pose&) const = default;
};

struct BodyDef {
    Vec2 position;
    float angle = 0;            // degrees
    Vec2 linearVelocity;        // units per second
    float angularVelocity = 0;  // degrees per second
    uint64_t userData = 0;
};

enum class ShapeType : uint8_t { Circle, Box };

struct ColliderDef {
    ShapeType shape = ShapeType::Circle;
    float radius = 0.5f;               // circle
    Vec2 halfExtents{0.5f, 0.5f};      // box
    float boxAngle = 0;                // box rotation in the owner's frame, degrees
    Vec2 offset;                       // shape centre in the owner's frame (scaled, then rotated)
    // Owner scale: radius x max(|sx|,|sy|); box extents x |sx|, |sy| along the box's own
    // axes (a rotated box stays a rectangle); a mirrored owner turns the box the other way.
    Vec2 scale{1, 1};
    int layer = 0;                     // 0..31
    bool enabled = true;
    bool flag3D = false;               // 3D colliders only ever contact other 3D colliders
    BodyId body;                       // none: the owner pushes poses with setColliderPose
    Pose pose;                         // initial owner pose when there is no body
    uint64_t userData = 0;
};

struct ContactEvent {
    enum class Type : uint8_t { Begin, Stay, End };
    Type type = Type::Begin;
    ColliderId a, b;  // a has the lower slot index
    uint64_t userA = 0, userB = 0;
    bool is3D = false;
};

struct StepStats {
    uint32_t bodies = 0;
    uint32_t proxies = 0;          // enabled colliders that took part
    uint32_t skippedNonFinite = 0; // colliders left out because their pose or size was NaN/inf
    uint32_t candidates = 0;       // proxies the broad phase looked at
    uint32_t shapeTests = 0;       // exact shape tests after the AABBs overlapped
    uint32_t contacts = 0;
    uint32_t begins = 0, stays = 0, ends = 0;
};

// Touching counts as overlapping. Colliders on the same body never contact each other.
// Events of a step come out as: all End events, then all Begin events, then all Stay
// events; each group sorted by (lower slot, higher slot). A pair whose collider was
// switched off and on again (or destroyed and replaced in the same slot) between two
// steps gets an End and a Begin in the same step; End events of a destroyed collider
// carry the handle and userData it had.
class TriggerWorld {
public:
    TriggerWorld();

    // Grows the arrays up front so the first steps do not allocate either.
    void reserve(uint32_t bodies, uint32_t colliders, uint32_t contacts);

    // ---- bodies
    BodyId createBody(const BodyDef& def);
    // Colliders on the body stay, detached, at the body's last pose.
    bool destroyBody(BodyId id);
    bool isValid(BodyId id) const;
    bool setBodyPose(BodyId id, Vec2 position, float angleDeg);
    Pose bodyPose(BodyId id) const;
    bool setLinearVelocity(BodyId id, Vec2 v);
    Vec2 linearVelocity(BodyId id) const;
    bool setAngularVelocity(BodyId id, float degPerSecond);
    float angularVelocity(BodyId id) const;
    uint64_t bodyUserData(BodyId id) const;

    // ---- colliders
    ColliderId createCollider(const ColliderDef& def);
    bool destroyCollider(ColliderId id);
    bool isValid(ColliderId id) const;
    bool setColliderEnabled(ColliderId id, bool enabled);
    bool colliderEnabled(ColliderId id) const;
    // Owner pose of a collider without a body; refused for colliders on a body.
    bool setColliderPose(ColliderId id, Vec2 position, float angleDeg);
    // Attach to a body (its pose takes over) or detach with an invalid BodyId.
    bool setColliderBody(ColliderId id, BodyId body);
    BodyId colliderBody(ColliderId id) const;
    bool setCircleRadius(ColliderId id, float radius);
    float circleRadius(ColliderId id) const;  // unscaled, as set
    bool setBoxHalfExtents(ColliderId id, Vec2 halfExtents);
    bool setColliderScale(ColliderId id, Vec2 scale);
    bool setLayer(ColliderId id, int layer);
    int layer(ColliderId id) const;
    uint64_t colliderUserData(ColliderId id) const;

    // Symmetric; every pair of layers contacts until told otherwise.
    bool setLayerContacts(int a, int b, bool contact);
    bool layersContact(int a, int b) const;

    // Moves bodies, then finds overlaps and the events against the previous step.
    // A negative or non-finite dt moves nothing (overlaps are still found).
    void step(float dt);

    std::span<const ContactEvent> events() const { return events_; }
    uint32_t contactCount() const { return static_cast<uint32_t>(prevPairs_.size()); }
    const StepStats& stats() const { return stats_; }

    // Queries against the shapes of the last step (colliders switched off or destroyed
    // since are left out). `out` is cleared first and filled in slot order.
    uint32_t overlapPoint(Vec2 point, uint32_t layerMask, std::vector<ColliderId>& out, bool in3D = false) const;
    uint32_t overlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                           bool in3D = false) const;

    // Why the last refused call was refused (empty if none was).
    const std::string& lastError() const { return error_; }

    uint32_t bodyCount() const { return bodyLive_; }
    uint32_t colliderCount() const { return colliderLive_; }

    // With nothing left alive (a scene change), hands slots out again in the order a new
    // world would and forgets the last step's contacts, so what follows plays the same as
    // in a new world (replays rely on it). Does nothing while anything is alive.
    void recycle();

private:
    static constexpr uint32_t kNone = 0xffffffffu;

    struct Proxy {
        float minX, minY, maxX, maxY;
        uint32_t slot;
    };
    struct WorldShape {
        Vec2 center;
        Vec2 axis;  // (cos, sin) of the world angle; boxes only
        Vec2 half;  // circle: radius in x; box: half extents
        uint32_t body;
        uint32_t stamp;
        ShapeType type;
    };
    struct Group {
        uint32_t count;
        float minX, minY, maxX, maxY;  // bounds of the proxies' min corners
        float maxW, maxH;              // largest AABB size outside the bucket of large ones
        float originX, originY, invCell;
        uint32_t nx, ny, cellOffset;
        bool wantsGrid;
    };
    struct PairRecord {
        uint64_t key;
        ColliderId a, b;
        uint64_t userA, userB;
        uint32_t stampA, stampB;
        bool is3D;
    };

    int32_t bodySlot(BodyId id) const;
    int32_t colliderSlot(ColliderId id) const;
    bool refuse(std::string message);
    void refreshLocalShape(uint32_t slot);
    void attach(uint32_t slot, uint32_t body);
    void detach(uint32_t slot);
    void buildProxies();
    void buildGrids();
    void findPairs();
    template <class F>
    void forEachGroupPair(F&& f) const;
    template <class F>
    uint32_t forCandidates(const Group& g, float minX, float minY, float maxX, float maxY, uint32_t skipBelow,
                       F&& f) const;
    void addPairIfOverlapping(uint32_t slotA, uint32_t slotB, bool is3D);
    static bool circleOverlaps(Vec2 center, float radius, const WorldShape& s);
    static bool shapesOverlap(const WorldShape& a, const WorldShape& b);
    void emitEvents();
    template <class Test>
    uint32_t query(float minX, float minY, float maxX, float maxY, uint32_t layerMask, bool in3D,
                   std::vector<ColliderId>& out, Test&& test) const;

    // Bodies (structure of arrays: the integrator touches only position and velocity).
    std::vector<Vec2> bPos_, bVel_, bRot_;
    std::vector<float> bAngle_, bAngVel_;
    std::vector<uint64_t> bUser_;
    std::vector<uint32_t> bGen_, bFirstCollider_, bFree_;
    std::vector<uint8_t> bAlive_;
    uint32_t bodyLive_ = 0;

    // Colliders: what the step reads ...
    struct ColliderHot {
        Vec2 offset;     // scaled
        Vec2 half;       // scaled radius (x) or half extents
        Vec2 localRot;   // (cos, sin) of the box angle, mirrored by negative scale
        Vec2 pos, rot;   // owner pose without a body
        uint32_t body;   // slot or kNone
        uint32_t stamp;  // bumped on disable and destroy: a contact of an older stamp has ended
        ShapeType type;
        uint8_t layer;
        bool active;     // alive and enabled
        bool is3D;
    };
    // ... and what it does not.
    struct ColliderCold {
        float radius;
        Vec2 halfExtents, offset, scale;
        float boxAngle;
        float poseAngle;
        uint64_t userData;
        uint32_t generation;
        uint32_t prevInBody, nextInBody;
        bool alive, enabled;
    };
    std::vector<ColliderHot> cHot_;
    std::vector<ColliderCold> cCold_;
    std::vector<uint32_t> cFree_;
    uint32_t colliderLive_ = 0;

    uint32_t layerMask_[kLayerCount];

    // Per-step scratch, kept between steps so capacity is reused.
    std::vector<WorldShape> shapes_;      // by collider slot
    std::vector<Proxy> raw_, sorted_;
    std::vector<uint32_t> rawBucket_;
    std::vector<uint32_t> cellStart_, cellCursor_;
    Group groups_[2 * kLayerCount];
    std::vector<PairRecord> prevPairs_, curPairs_;
    std::vector<ContactEvent> events_, begins_, stays_;
    StepStats stats_;
    std::string error_;
};

}  // namespace engine::phys
