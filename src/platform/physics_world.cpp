/*
 * Finds which circles and boxes overlap and reports how that changes from step to step. Each step
 * moves the bodies, snapshots the active colliders as world shapes and bounding boxes, bins those
 * by layer into grids, tests candidate pairs, and merges the sorted result with the previous
 * step's pairs into End, Begin and Stay events. Bodies and colliders live in reusable slots; an id
 * pairs a one-based slot with a generation, and a stamp per collider marks breaks in its contacts.
 * Queries read the last snapshot, so later moves show up after the next step. Bad arguments are
 * refused with a message in error_.
 */
#include "platform/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace engine::phys {

namespace {

// Grids aim at about this many proxies per cell; small groups are scanned whole.
constexpr float kProxiesPerCell = 2.0f;
// Both limits must be met: 17 proxies walked by 8 others get a grid, while 16 proxies or 7 walkers
// mean a plain scan.
constexpr uint32_t kGridMinCount = 16;
constexpr uint32_t kGridMinWalkers = 8;
constexpr uint32_t kMaxCellsPerAxis = 1024;
// Proxies wider than this many cells go to their group's bucket of large ones, so one
// laser or blast does not widen every query into the group.
constexpr float kLargeInCells = 4.0f;

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Exact at multiples of 90 degrees, so axis-aligned boxes stay axis-aligned.
Vec2 rotationOf(float degrees) {
    float q = degrees / 90.0f;
    // The size limit also keeps infinity out, which equals its own floor. Example: 450 degrees
    // gives q = 5, the remainder 1 and the axis (0, 1); -90 gives -1, which the added 4 turns into
    // 3 and so (0, -1).
    if (q == std::floor(q) && std::fabs(q) < 1e6f) {
        switch (static_cast<int>(std::fmod(q, 4.0f) + 4.0f) % 4) {
            case 0: return {1, 0};
            case 1: return {0, 1};
            case 2: return {-1, 0};
            default: return {0, -1};
        }
    }
    float r = degrees * kDeg2Rad;
    return {det::cos(r), det::sin(r)};
}

// A rotation is kept as (cosine, sine), so this turns a vector and also combines two rotations
// into one.
Vec2 rotate(Vec2 rot, Vec2 v) { return {rot.x * v.x - rot.y * v.y, rot.y * v.x + rot.x * v.y}; }
Vec2 perp(Vec2 v) { return {-v.y, v.x}; }

// Keeps long-spinning bodies' angles small enough to stay precise.
float wrapDegrees(float a) { return std::fabs(a) >= 360.0f ? std::fmod(a, 360.0f) : a; }

// The 3D class gets a second set of groups behind the first, which keeps the two classes apart
// without a test per pair.
uint32_t groupOf(uint32_t layer, bool is3D) { return layer + (is3D ? kLayerCount : 0); }

// NaN-safe clamp to [0, n-1] of a grid coordinate.
uint32_t cellCoord(float v, float origin, float inv, uint32_t n) {
    float f = (v - origin) * inv;
    // A comparison with NaN is false, so NaN lands in cell 0. Both clamps must come before the
    // cast, since converting a float outside the integer's range is undefined. n must be at least
    // 1; forCandidates leaves early for empty groups, which have no cells.
    f = f > 0.0f ? f : 0.0f;
    float top = static_cast<float>(n - 1);
    f = f < top ? f : top;
    return static_cast<uint32_t>(f);
}

bool validLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

// ---- shape tests (touching counts as overlapping)

bool TriggerWorld::circleOverlaps(Vec2 c, float r, const WorldShape& s) {
    // For circles both parts of half hold the radius.
    if (s.type == ShapeType::Circle) {
        Vec2 d = s.center - c;
        float rr = r + s.half.x;
        return dot(d, d) <= rr * rr;
    }
    Vec2 d = c - s.center;
    // Turns the circle's center into the box's own axes, then measures to the nearest point of the
    // box. With half extents (2, 1), a center at local (3, 2) is off by (1, 1), and 2 <= 1.5 * 1.5
    // makes a radius of 1.5 overlap. A center inside gives distance 0, so even radius 0 hits.
    float lx = dot(d, s.axis), ly = dot(d, perp(s.axis));
    float dx = lx - std::clamp(lx, -s.half.x, s.half.x);
    float dy = ly - std::clamp(ly, -s.half.y, s.half.y);
    return dx * dx + dy * dy <= r * r;
}

bool TriggerWorld::shapesOverlap(const WorldShape& a, const WorldShape& b) {
    // Once both circle cases are gone, a and b are boxes and their axis fields are meaningful.
    if (a.type == ShapeType::Circle) return circleOverlaps(a.center, a.half.x, b);
    if (b.type == ShapeType::Circle) return circleOverlaps(b.center, b.half.x, a);
    // Separating axes: the two axes of each box.
    Vec2 d = b.center - a.center;
    Vec2 ax = a.axis, ay = perp(a.axis), bx = b.axis, by = perp(b.axis);
    // Absolute cosines between the axes of the two boxes; each is needed by two of the tests
    // below.
    float c00 = std::fabs(dot(ax, bx)), c01 = std::fabs(dot(ax, by));
    float c10 = std::fabs(dot(ay, bx)), c11 = std::fabs(dot(ay, by));
    // Along each axis the boxes are apart when the center distance exceeds the sum of their
    // projected half sizes. Two unturned boxes with half width 1 and centers 2 apart give 2 > 2,
    // which is false, so they touch.
    if (std::fabs(dot(d, ax)) > a.half.x + b.half.x * c00 + b.half.y * c01) return false;
    if (std::fabs(dot(d, ay)) > a.half.y + b.half.x * c10 + b.half.y * c11) return false;
    if (std::fabs(dot(d, bx)) > b.half.x + a.half.x * c00 + a.half.y * c10) return false;
    if (std::fabs(dot(d, by)) > b.half.y + a.half.x * c01 + a.half.y * c11) return false;
    return true;
}

// ---- setup

TriggerWorld::TriggerWorld() {
    // Layers all contact each other until setLayerContacts says otherwise.
    std::fill(std::begin(layerMask_), std::end(layerMask_), ~0u);
    std::fill(std::begin(groups_), std::end(groups_), Group{});
}

void TriggerWorld::reserve(uint32_t bodies, uint32_t colliders, uint32_t contacts) {
    for (auto* v : {&bPos_, &bVel_, &bRot_}) v->reserve(bodies);
    bAngle_.reserve(bodies);
    bAngVel_.reserve(bodies);
    bUser_.reserve(bodies);
    bGen_.reserve(bodies);
    bFirstCollider_.reserve(bodies);
    bFree_.reserve(bodies);
    bAlive_.reserve(bodies);
    cHot_.reserve(colliders);
    cCold_.reserve(colliders);
    cFree_.reserve(colliders);
    shapes_.reserve(colliders);
    raw_.reserve(colliders);
    sorted_.reserve(colliders);
    rawBucket_.reserve(colliders);
    // The number of cells follows from how the groups spread out, not from the collider count
    // alone, hence the extra room. These are starting capacities and the vectors can still grow.
    cellStart_.reserve(colliders + 4096);
    cellCursor_.reserve(colliders + 4096);
    prevPairs_.reserve(contacts);
    curPairs_.reserve(contacts);
    // A step can end all old pairs and begin as many new ones, so events can reach twice the
    // number of contacts.
    events_.reserve(2 * contacts);
    begins_.reserve(contacts);
    stays_.reserve(contacts);
}

// Returns false so that a setter can record the message and fail in a single statement.
bool TriggerWorld::refuse(std::string message) {
    error_ = std::move(message);
    return false;
}

int32_t TriggerWorld::bodySlot(BodyId id) const {
    uint32_t slot = id.index1 - 1;
    // Index 0 means no body. The generation must match too, so an id kept after its body was
    // destroyed fails even when the slot has a new occupant.
    if (id.index1 == 0 || slot >= bAlive_.size() || !bAlive_[slot] || bGen_[slot] != id.generation) return -1;
    return static_cast<int32_t>(slot);
}

int32_t TriggerWorld::colliderSlot(ColliderId id) const {
    uint32_t slot = id.index1 - 1;
    if (id.index1 == 0 || slot >= cCold_.size() || !cCold_[slot].alive || cCold_[slot].generation != id.generation)
        return -1;
    return static_cast<int32_t>(slot);
}

bool TriggerWorld::isValid(BodyId id) const { return bodySlot(id) >= 0; }
bool TriggerWorld::isValid(ColliderId id) const { return colliderSlot(id) >= 0; }

// ---- bodies

BodyId TriggerWorld::createBody(const BodyDef& def) {
    // Checked before a slot is taken, so a refusal changes nothing. A NaN let in here would stay
    // in the pose through every later step.
    if (!finite(def.position) || !finite(def.angle) || !finite(def.linearVelocity) || !finite(def.angularVelocity)) {
        refuse("createBody: position, angle and velocities must be finite numbers");
        return {};
    }
    uint32_t slot;
    // A reused slot keeps the generation that destroyBody raised; a new one starts at 1. The body
    // arrays grow together because they share one index.
    if (!bFree_.empty()) {
        slot = bFree_.back();
        bFree_.pop_back();
    } else {
        slot = static_cast<uint32_t>(bPos_.size());
        bPos_.emplace_back();
        bVel_.emplace_back();
        bRot_.emplace_back();
        bAngle_.push_back(0);
        bAngVel_.push_back(0);
        bUser_.push_back(0);
        bGen_.push_back(1);
        bFirstCollider_.push_back(kNone);
        bAlive_.push_back(0);
    }
    bPos_[slot] = def.position;
    bVel_[slot] = def.linearVelocity;
    bAngle_[slot] = def.angle;
    bRot_[slot] = rotationOf(def.angle);
    bAngVel_[slot] = def.angularVelocity;
    bUser_[slot] = def.userData;
    bFirstCollider_[slot] = kNone;
    bAlive_[slot] = 1;
    ++bodyLive_;
    return {slot + 1, bGen_[slot]};
}

bool TriggerWorld::destroyBody(BodyId id) {
    int32_t s = bodySlot(id);
    if (s < 0) return refuse("destroyBody: unknown or destroyed body");
    // placeholder
    auto slot = static_cast<uint32_t>(s);
    while (bFirstCollider_[slot] != kNone) detach(bFirstCollider_[slot]);
    bAlive_[slot] = 0;
    // Dead slots keep zero velocity so the integrator can run over them without a test.
    bVel_[slot] = {};
    bAngVel_[slot] = 0;
    // From here on, ids handed out for the old body no longer match.
    ++bGen_[slot];
    bFree_.push_back(slot);
    --bodyLive_;
    return true;
}

bool TriggerWorld::setBodyPose(BodyId id, Vec2 position, float angleDeg) {
    int32_t s = bodySlot(id);
    if (s < 0) return refuse("setBodyPose: unknown or destroyed body");
    if (!finite(position) || !finite(angleDeg)) return refuse("setBodyPose: pose must be finite");
    bPos_[s] = position;
    // Skips the sine and cosine when the angle has not changed, which is the usual case for
    // callers that push poses each step.
    if (bAngle_[s] != angleDeg) {
        bAngle_[s] = angleDeg;
        bRot_[s] = rotationOf(angleDeg);
    }
    return true;
}

Pose TriggerWorld::bodyPose(BodyId id) const {
    int32_t s = bodySlot(id);
    return s < 0 ? Pose{} : Pose{bPos_[s], bAngle_[s]};
}

bool TriggerWorld::setLinearVelocity(BodyId id, Vec2 v) {
    int32_t s = bodySlot(id);
    if (s < 0) return refuse("setLinearVelocity: unknown or destroyed body");
    if (!finite(v)) return refuse("setLinearVelocity: velocity must be finite");
    bVel_[s] = v;
    return true;
}

Vec2 TriggerWorld::linearVelocity(BodyId id) const {
    int32_t s = bodySlot(id);
    return s < 0 ? Vec2{} : bVel_[s];
}

bool TriggerWorld::setAngularVelocity(BodyId id, float degPerSecond) {
    int32_t s = bodySlot(id);
    if (s < 0) return refuse("setAngularVelocity: unknown or destroyed body");
    if (!finite(degPerSecond)) return refuse("setAngularVelocity: velocity must be finite");
    bAngVel_[s] = degPerSecond;
    return true;
}

float TriggerWorld::angularVelocity(BodyId id) const {
    int32_t s = bodySlot(id);
    return s < 0 ? 0.0f : bAngVel_[s];
}

uint64_t TriggerWorld::bodyUserData(BodyId id) const {
    int32_t s = bodySlot(id);
    return s < 0 ? 0 : bUser_[s];
}

// ---- colliders

void TriggerWorld::refreshLocalShape(uint32_t slot) {
    // Derives the fields that the step reads from the authored ones. It must run again after any
    // change to radius, half extents or scale, or the step goes on using the old size.
    ColliderHot& h = cHot_[slot];
    const ColliderCold& c = cCold_[slot];
    float sx = std::fabs(c.scale.x), sy = std::fabs(c.scale.y);
    // The offset keeps the sign of the scale while sizes take its absolute value. With scale (-2,
    // 1), an offset of (0.5, 0) becomes (-1, 0) and half extents (1, 1) become (2, 1).
    h.offset = {c.offset.x * c.scale.x, c.offset.y * c.scale.y};
    if (h.type == ShapeType::Circle) {
        // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (2, 3)
        // gives 1.5.
        float r = c.radius * std::max(sx, sy);
        h.half = {r, r};
        h.localRot = {1, 0};
    } else {
        h.half = {c.halfExtents.x * sx, c.halfExtents.y * sy};
        // A mirrored owner turns the box the other way.
        bool mirrored = (c.scale.x < 0) != (c.scale.y < 0);
        h.localRot = rotationOf(mirrored ? -c.boxAngle : c.boxAngle);
    }
}

void TriggerWorld::attach(uint32_t slot, uint32_t body) {
    // Links the collider in at the front of the body's list, which runs through the cold records
    // by slot number. The collider must not be on a body already, or the old list would keep
    // pointing at it.
    ColliderCold& c = cCold_[slot];
    cHot_[slot].body = body;
    c.prevInBody = kNone;
    c.nextInBody = bFirstCollider_[body];
    if (c.nextInBody != kNone) cCold_[c.nextInBody].prevInBody = slot;
    bFirstCollider_[body] = slot;
}

void TriggerWorld::detach(uint32_t slot) {
    ColliderHot& h = cHot_[slot];
    ColliderCold& c = cCold_[slot];
    if (h.body == kNone) return;
    // Left where the body last put it.
    h.pos = bPos_[h.body];
    // Pose and angle are copied while h.body still names the body; from now on buildProxies reads
    // the collider's own pose. poseAngle has to match as well, since setColliderPose compares
    // against it to decide whether to recompute the rotation.
    h.rot = bRot_[h.body];
    c.poseAngle = bAngle_[h.body];
    if (c.prevInBody != kNone) cCold_[c.prevInBody].nextInBody = c.nextInBody;
    else bFirstCollider_[h.body] = c.nextInBody;
    if (c.nextInBody != kNone) cCold_[c.nextInBody].prevInBody = c.prevInBody;
    // The neighbors are joined before these links are cleared, as the lines above still read them.
    c.prevInBody = c.nextInBody = kNone;
    h.body = kNone;
}

ColliderId TriggerWorld::createCollider(const ColliderDef& def) {
    // All checks come before a slot is taken, so a refused definition leaves the world unchanged
    // and yields an invalid id.
    if (!validLayer(def.layer)) {
        refuse("createCollider: layer " + std::to_string(def.layer) + " is outside 0..31");
        return {};
    }
    // Written as a negated >= so that NaN fails as well as negative numbers. Zero is allowed and
    // makes a point or a line.
    if (!(def.radius >= 0) || !finite(def.radius) || !(def.halfExtents.x >= 0) || !(def.halfExtents.y >= 0) ||
        !finite(def.halfExtents)) {
        refuse("createCollider: radius and half extents must be finite and not negative");
        return {};
    }
    if (!finite(def.offset) || !finite(def.boxAngle) || !finite(def.scale) || !finite(def.pose.position) ||
        !finite(def.pose.angle)) {
        refuse("createCollider: offset, angles, scale and pose must be finite");
        return {};
    }
    int32_t body = -1;
    if (def.body.valid()) {
        body = bodySlot(def.body);
        if (body < 0) {
            refuse("createCollider: the body is unknown or destroyed");
            return {};
        }
    }
    uint32_t slot;
    // The stamp of a reused slot is deliberately not reset below: it carries on from the previous
    // occupant, so a pair of the old collider cannot pass for one of the new.
    if (!cFree_.empty()) {
        slot = cFree_.back();
        cFree_.pop_back();
    } else {
        slot = static_cast<uint32_t>(cHot_.size());
        cHot_.push_back(ColliderHot{});
        ColliderCold fresh{};
        fresh.generation = 1;
        cCold_.push_back(fresh);
    }
    ColliderHot& h = cHot_[slot];
    ColliderCold& c = cCold_[slot];
    h.type = def.shape;
    h.layer = static_cast<uint8_t>(def.layer);
    h.is3D = def.flag3D;
    h.active = def.enabled;
    // Has no effect while the collider rides on a body, and detach overwrites it with the body's
    // pose.
    h.pos = def.pose.position;
    h.rot = rotationOf(def.pose.angle);
    h.body = kNone;
    c.radius = def.radius;
    c.halfExtents = def.halfExtents;
    c.offset = def.offset;
    c.scale = def.scale;
    c.boxAngle = def.boxAngle;
    c.poseAngle = def.pose.angle;
    c.userData = def.userData;
    c.prevInBody = c.nextInBody = kNone;
    c.alive = true;
    c.enabled = def.enabled;
    // Needs the type and the authored values set above.
    refreshLocalShape(slot);
    if (body >= 0) attach(slot, static_cast<uint32_t>(body));
    ++colliderLive_;
    return {slot + 1, c.generation};
}

void TriggerWorld::recycle() {
    // Reordering is for an empty world. Generations and stamps stay as they are, so old ids remain
    // invalid.
    if (colliderLive_ != 0 || bodyLive_ != 0) return;
    // Taken from the back: the lowest slot first, as a new world grows them.
    std::sort(cFree_.begin(), cFree_.end(), std::greater<>());
    std::sort(bFree_.begin(), bFree_.end(), std::greater<>());
    // Pairs of the colliders that are gone are forgotten here, so the next step sends no End
    // events for them.
    prevPairs_.clear();
    curPairs_.clear();
}

bool TriggerWorld::destroyCollider(ColliderId id) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("destroyCollider: unknown or destroyed collider");
    auto slot = static_cast<uint32_t>(s);
    // Must precede the rest while the links are intact; otherwise the body's list would lead to a
    // dead slot.
    detach(slot);
    ColliderCold& c = cCold_[slot];
    c.alive = false;
    c.enabled = false;
    ++c.generation;
    cHot_[slot].active = false;
    // If the slot is reused before the next step, its pairs can have the same keys as before. The
    // new stamp makes emitEvents report an End for the old collider and a Begin for the new one.
    ++cHot_[slot].stamp;
    cFree_.push_back(slot);
    --colliderLive_;
    return true;
}

bool TriggerWorld::setColliderEnabled(ColliderId id, bool enabled) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setColliderEnabled: unknown or destroyed collider");
    ColliderCold& c = cCold_[s];
    // Repeating the current state must not touch the stamp, or a lasting contact would be cut in
    // two.
    if (c.enabled == enabled) return true;
    c.enabled = enabled;
    cHot_[s].active = enabled;
    // Its current contacts end even if it comes back on before the next step.
    if (!enabled) ++cHot_[s].stamp;
    return true;
}

bool TriggerWorld::colliderEnabled(ColliderId id) const {
    int32_t s = colliderSlot(id);
    return s >= 0 && cCold_[s].enabled;
}

bool TriggerWorld::setColliderPose(ColliderId id, Vec2 position, float angleDeg) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setColliderPose: unknown or destroyed collider");
    // The body's pose would override this one in the next step, so the call fails instead of being
    // silently lost.
    if (cHot_[s].body != kNone) return refuse("setColliderPose: the collider is on a body; move the body");
    if (!finite(position) || !finite(angleDeg)) return refuse("setColliderPose: pose must be finite");
    ColliderHot& h = cHot_[s];
    h.pos = position;
    if (cCold_[s].poseAngle != angleDeg) {
        cCold_[s].poseAngle = angleDeg;
        h.rot = rotationOf(angleDeg);
    }
    return true;
}

bool TriggerWorld::setColliderBody(ColliderId id, BodyId body) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setColliderBody: unknown or destroyed collider");
    int32_t b = -1;
    // An invalid body id is a request to detach, whereas a valid-looking id of a destroyed body is
    // an error that leaves the collider where it was.
    if (body.valid()) {
        b = bodySlot(body);
        if (b < 0) return refuse("setColliderBody: unknown or destroyed body");
    }
    auto slot = static_cast<uint32_t>(s);
    if (b >= 0 && cHot_[slot].body == static_cast<uint32_t>(b)) return true;
    detach(slot);
    if (b >= 0) attach(slot, static_cast<uint32_t>(b));
    return true;
}

BodyId TriggerWorld::colliderBody(ColliderId id) const {
    int32_t s = colliderSlot(id);
    if (s < 0 || cHot_[s].body == kNone) return {};
    uint32_t b = cHot_[s].body;
    // The current generation is right here because destroyBody detaches its colliders first, so an
    // attached collider always names a living body.
    return {b + 1, bGen_[b]};
}

bool TriggerWorld::setCircleRadius(ColliderId id, float radius) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setCircleRadius: unknown or destroyed collider");
    if (cHot_[s].type != ShapeType::Circle) return refuse("setCircleRadius: the collider is a box");
    // The negated test also turns NaN away.
    if (!(radius >= 0) || !finite(radius)) return refuse("setCircleRadius: radius must be finite and not negative");
    cCold_[s].radius = radius;
    refreshLocalShape(static_cast<uint32_t>(s));
    return true;
}

float TriggerWorld::circleRadius(ColliderId id) const {
    int32_t s = colliderSlot(id);
    return s < 0 ? 0.0f : cCold_[s].radius;
}

bool TriggerWorld::setBoxHalfExtents(ColliderId id, Vec2 halfExtents) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setBoxHalfExtents: unknown or destroyed collider");
    if (cHot_[s].type != ShapeType::Box) return refuse("setBoxHalfExtents: the collider is a circle");
    if (!(halfExtents.x >= 0) || !(halfExtents.y >= 0) || !finite(halfExtents))
        return refuse("setBoxHalfExtents: half extents must be finite and not negative");
    cCold_[s].halfExtents = halfExtents;
    refreshLocalShape(static_cast<uint32_t>(s));
    return true;
}

bool TriggerWorld::setColliderScale(ColliderId id, Vec2 scale) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setColliderScale: unknown or destroyed collider");
    if (!finite(scale)) return refuse("setColliderScale: scale must be finite");
    // Authored sizes stay unscaled in the cold record, so repeated scale changes do not build up
    // on one another.
    cCold_[s].scale = scale;
    refreshLocalShape(static_cast<uint32_t>(s));
    return true;
}

bool TriggerWorld::setLayer(ColliderId id, int layer) {
    int32_t s = colliderSlot(id);
    if (s < 0) return refuse("setLayer: unknown or destroyed collider");
    if (!validLayer(layer)) return refuse("setLayer: layer " + std::to_string(layer) + " is outside 0..31");
    // Takes effect with the grouping of the next step. Until then queries skip the collider, as
    // its layer no longer matches the group it was put in.
    cHot_[s].layer = static_cast<uint8_t>(layer);
    return true;
}

int TriggerWorld::layer(ColliderId id) const {
    int32_t s = colliderSlot(id);
    return s < 0 ? -1 : cHot_[s].layer;
}

uint64_t TriggerWorld::colliderUserData(ColliderId id) const {
    int32_t s = colliderSlot(id);
    return s < 0 ? 0 : cCold_[s].userData;
}

bool TriggerWorld::setLayerContacts(int a, int b, bool contact) {
    if (!validLayer(a) || !validLayer(b))
        return refuse("setLayerContacts: layers " + std::to_string(a) + ", " + std::to_string(b) +
                      " must be in 0..31");
    // Both directions are written because forEachGroupPair reads just the lower layer's mask; a
    // one-sided entry would be missed for half the pairs.
    if (contact) {
        layerMask_[a] |= 1u << b;
        layerMask_[b] |= 1u << a;
    } else {
        layerMask_[a] &= ~(1u << b);
        layerMask_[b] &= ~(1u << a);
    }
    return true;
}

bool TriggerWorld::layersContact(int a, int b) const {
    return validLayer(a) && validLayer(b) && (layerMask_[a] >> b & 1u);
}

// ---- step

void TriggerWorld::step(float dt) {
    // A zero, negative or non-finite dt freezes motion, but the passes below still run, so
    // colliders moved or switched by hand get their events.
    if (!(dt > 0) || !finite(dt)) dt = 0;
    stats_ = StepStats{};
    stats_.bodies = bodyLive_;

    const size_t bodies = bPos_.size();
    for (size_t i = 0; i < bodies; ++i) bPos_[i] += bVel_[i] * dt;
    if (dt > 0) {
        for (size_t i = 0; i < bodies; ++i) {
            // Bodies without spin skip the trigonometry and keep their rotation exact.
            if (bAngVel_[i] == 0.0f) continue;
            // At 355 degrees and 600 degrees per second, a dt of 0.02 gives 367, which wraps to 7.
            bAngle_[i] = wrapDegrees(bAngle_[i] + bAngVel_[i] * dt);
            bRot_[i] = rotationOf(bAngle_[i]);
        }
    }

    // The order is fixed: grids sort the proxies built first, pairs come from the grids, and
    // events compare those pairs with the last step's.
    buildProxies();
    buildGrids();
    findPairs();
    emitEvents();
}

void TriggerWorld::buildProxies() {
    for (Group& g : groups_) {
        g = Group{};
        // Inverted infinite bounds let the first proxy set them through plain min and max.
        g.minX = g.minY = std::numeric_limits<float>::infinity();
        g.maxX = g.maxY = -std::numeric_limits<float>::infinity();
    }
    const auto count = static_cast<uint32_t>(cHot_.size());
    // shapes_ is indexed by slot and can have gaps, while raw_ and rawBucket_ are packed and cut
    // to the accepted count at the end.
    if (shapes_.size() < count) shapes_.resize(count);
    raw_.resize(count);
    rawBucket_.resize(count);

    uint32_t n = 0;
    for (uint32_t slot = 0; slot < count; ++slot) {
        const ColliderHot& h = cHot_[slot];
        if (!h.active) continue;
        Vec2 p = h.pos, r = h.rot;
        // Attached colliders read the body's pose directly, so moving a body costs nothing per
        // collider until this point.
        if (h.body != kNone) {
            p = bPos_[h.body];
            r = bRot_[h.body];
        }
        WorldShape& ws = shapes_[slot];
        ws.center = p + rotate(r, h.offset);
        ws.half = h.half;
        ws.body = h.body;
        // Remembered so that queries can tell whether the collider was switched off or replaced
        // after the snapshot.
        ws.stamp = h.stamp;
        ws.type = h.type;
        float ex = h.half.x, ey = h.half.x;
        if (h.type == ShapeType::Box) {
            ws.axis = rotate(r, h.localRot);
            float c = std::fabs(ws.axis.x), s = std::fabs(ws.axis.y);
            // Half size of the upright box around a turned one. Half extents (2, 1) turned by 90
            // degrees have the axis (0, 1), which gives ex = 1 and ey = 2.
            ex = c * h.half.x + s * h.half.y;
            ey = s * h.half.x + c * h.half.y;
        }
        Proxy& px = raw_[n];
        px = {ws.center.x - ex, ws.center.y - ey, ws.center.x + ex, ws.center.y + ey, slot};
        // x - x is NaN for NaN and infinities alike: one test for all four.
        if ((px.minX - px.minX) + (px.minY - px.minY) + (px.maxX - px.maxX) + (px.maxY - px.maxY) != 0.0f) {
            // n does not advance, so the next collider overwrites this proxy and the bad one
            // reaches neither a group nor its bounds.
            ++stats_.skippedNonFinite;
            continue;
        }
        const uint32_t gi = groupOf(h.layer, h.is3D);
        Group& g = groups_[gi];
        ++g.count;
        g.minX = std::min(g.minX, px.minX);
        g.minY = std::min(g.minY, px.minY);
        // The bounds cover minimum corners on purpose, the upper ones too, because a proxy is
        // filed by its minimum corner.
        g.maxX = std::max(g.maxX, px.minX);
        g.maxY = std::max(g.maxY, px.minY);
        rawBucket_[n++] = gi;
    }
    raw_.resize(n);
    rawBucket_.resize(n);
    stats_.proxies = n;
}

// Calls f(walker, grid, is3D) for each pair of present groups whose layers contact; the
// smaller group walks through the larger one (a group paired with itself is both).
template <class F>
void TriggerWorld::forEachGroupPair(F&& f) const {
    // One pass for each contact class; colliders of different classes never meet.
    for (uint32_t d = 0; d < 2; ++d) {
        const bool is3D = d == 1;
        uint32_t present = 0;
        for (uint32_t l = 0; l < kLayerCount; ++l)
            if (groups_[groupOf(l, is3D)].count) present |= 1u << l;
        for (uint32_t la = 0; la < kLayerCount; ++la) {
            if (!(present >> la & 1u)) continue;
            // Layers that do not contact are never paired: bullets among bullets cost nothing.
            uint32_t partners = layerMask_[la] & present & (~0u << la);
            // The mask above keeps partners from la upward, so each pair of layers comes up once.
            // If layers 3 and 5 are present and all contact, la = 3 yields (3, 3) and (3, 5), and
            // la = 5 yields just (5, 5).
            while (partners) {
                const uint32_t lb = static_cast<uint32_t>(std::countr_zero(partners));
                partners &= partners - 1;
                const uint32_t ga = groupOf(la, is3D), gb = groupOf(lb, is3D);
                if (groups_[ga].count <= groups_[gb].count) f(ga, gb, is3D);
                else f(gb, ga, is3D);
            }
        }
    }
}

// One counting sort puts every proxy into its group's grid cell: groups are contiguous,
// inside a group cells are row-major (a row of cells is one run of proxies), and each
// group ends with a bucket for proxies too big for its cells, which every query scans.
void TriggerWorld::buildGrids() {
    // A grid pays for itself only when enough proxies walk through it; one ship against
    // ten thousand bullets is cheaper as a plain scan than as binning them all.
    for (Group& g : groups_) g.wantsGrid = false;
    // A group may take part in several pairs, and one that is worth a grid is enough.
    forEachGroupPair([&](uint32_t walker, uint32_t grid, bool) {
        const uint32_t w = groups_[walker].count, n = groups_[grid].count;
        if (n > kGridMinCount && w >= kGridMinWalkers) groups_[grid].wantsGrid = true;
    });

    uint32_t cells = 0;
    for (Group& g : groups_) {
        g.cellOffset = cells;
        g.nx = g.ny = 1;
        g.originX = g.minX;
        g.originY = g.minY;
        // A group without a grid keeps one cell and a zero factor; its proxies are then scanned in
        // one run.
        g.invCell = 0;
        g.maxW = g.maxH = 0;
        if (g.count == 0) {
            g.nx = g.ny = 0;
            continue;
        }
        float w = g.maxX - g.minX, h = g.maxY - g.minY;
        // Two finite corners can still be infinitely far apart once subtracted, and such a group
        // falls back to a single cell.
        if (g.wantsGrid && finite(w) && finite(h)) {
            // Proxies in a line, or all in one spot, would otherwise give a cell size of zero.
            w = std::max(w, 1e-3f);
            h = std::max(h, 1e-3f);
            // For 200 proxies over 100 by 100 units this is sqrt(10000 * 2 / 200) = 10, so the
            // grid has 11 by 11 cells and proxies wider than 40 count as large.
            float cell = std::sqrt(w * h * kProxiesPerCell / static_cast<float>(g.count));
            // Sets a lower limit on the cell size, so a long thin group stays within the maximum
            // number of cells on its longer axis.
            cell = std::max(cell, std::max(w, h) / static_cast<float>(kMaxCellsPerAxis - 1));
            if (finite(cell) && cell > 0) {
                g.invCell = 1.0f / cell;
                g.nx = std::min(static_cast<uint32_t>(w * g.invCell) + 1, kMaxCellsPerAxis);
                g.ny = std::min(static_cast<uint32_t>(h * g.invCell) + 1, kMaxCellsPerAxis);
            }
        }
        // The extra bucket is the one for large proxies. It exists for single-cell groups too,
        // where it stays empty, so the layout is the same for both.
        cells += g.nx * g.ny + 1;
    }

    // One more entry than there are buckets, so the end of the last one can be read like any
    // other.
    cellStart_.assign(cells + 1, 0);
    const size_t n = raw_.size();
    for (size_t i = 0; i < n; ++i) {
        Group& g = groups_[rawBucket_[i]];
        const Proxy& p = raw_[i];
        uint32_t bucket = g.cellOffset;
        if (g.nx * g.ny > 1) {
            float pw = p.maxX - p.minX, ph = p.maxY - p.minY;
            if ((pw > ph ? pw : ph) * g.invCell > kLargeInCells) {
                bucket += g.nx * g.ny;
            } else {
                uint32_t ix = cellCoord(p.minX, g.originX, g.invCell, g.nx);
                uint32_t iy = cellCoord(p.minY, g.originY, g.invCell, g.ny);
                bucket += iy * g.nx + ix;
                // Large proxies are left out of these maxima, which decide how far each query must
                // reach back.
                g.maxW = std::max(g.maxW, pw);
                g.maxH = std::max(g.maxH, ph);
            }
        }
        // Replaces the group index by the bucket index, which the placing loop below needs.
        rawBucket_[i] = bucket;
        ++cellStart_[bucket + 1];
    }
    // Turns counts into start positions: buckets holding 2, 0 and 3 proxies give 0, 2, 2, 5.
    // Bucket c then runs from entry c up to entry c + 1.
    for (uint32_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    // The cursors are a copy because placing advances them, while cellStart_ must keep the starts
    // for the queries.
    cellCursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
    sorted_.resize(n);
    for (size_t i = 0; i < n; ++i) sorted_[cellCursor_[rawBucket_[i]]++] = raw_[i];
}

// Calls f for each proxy in the group whose bounding box meets the given one and returns how many
// were looked at. Positions below skipBelow in sorted_ are passed over, which lets a group be
// paired with itself.
template <class F>
uint32_t TriggerWorld::forCandidates(const Group& g, float minX, float minY, float maxX, float maxY,
                                     uint32_t skipBelow, F&& f) const {
    if (g.count == 0) return 0;
    const uint32_t* start = cellStart_.data() + g.cellOffset;
    uint32_t scanned = 0;
    auto run = [&](uint32_t b, uint32_t e) {
        // skipBelow may lie beyond the end of the run, so the count below guards against a
        // negative difference.
        b = std::max(b, skipBelow);
        scanned += e > b ? e - b : 0;
        for (uint32_t j = b; j < e; ++j) {
            const Proxy& p = sorted_[j];
            if (p.minX <= maxX && p.maxX >= minX && p.minY <= maxY && p.maxY >= minY) f(p);
        }
    };
    const uint32_t gridCells = g.nx * g.ny;
    run(start[gridCells], start[gridCells + 1]);  // the large ones
    if (gridCells == 1) {
        run(start[0], start[1]);
        return scanned;
    }
    // Proxies sit in the cell of their min corner, so reach back by the largest size.
    // The slack covers rounding; the exact box test above decides.
    float reachX = g.maxW * 1.0001f + 1e-6f, reachY = g.maxH * 1.0001f + 1e-6f;
    // With cells of 10 from origin 0 and a widest proxy of 6, a query starting at x = 23 begins
    // near 17, in cell 1. A proxy at 18 that reaches to 24 would be missed if the search began in
    // cell 2.
    uint32_t x0 = cellCoord(minX - reachX, g.originX, g.invCell, g.nx);
    uint32_t x1 = cellCoord(maxX, g.originX, g.invCell, g.nx);
    uint32_t y0 = cellCoord(minY - reachY, g.originY, g.invCell, g.ny);
    uint32_t y1 = cellCoord(maxY, g.originY, g.invCell, g.ny);
    for (uint32_t y = y0; y <= y1; ++y) {
        const uint32_t* row = start + y * g.nx;
        // Neighboring cells of a row lie side by side, so one run covers them. After the last cell
        // of the last row, x1 + 1 names the start of the large bucket, which is still a valid
        // entry.
        run(row[x0], row[x1 + 1]);
    }
    return scanned;
}

void TriggerWorld::addPairIfOverlapping(uint32_t slotA, uint32_t slotB, bool is3D) {
    const WorldShape& sa = shapes_[slotA];
    const WorldShape& sb = shapes_[slotB];
    // Colliders on one body never contact each other.
    if (sa.body != kNone && sa.body == sb.body) return;
    ++stats_.shapeTests;
    if (!shapesOverlap(sa, sb)) return;
    // The lower slot goes first whichever side was walking, so a pair has the same key in each
    // step. Slots 7 and 3 give 3 in the upper half and 7 in the lower.
    uint32_t a = std::min(slotA, slotB), b = std::max(slotA, slotB);
    PairRecord r;
    r.key = static_cast<uint64_t>(a) << 32 | b;
    r.a = {a + 1, cCold_[a].generation};
    r.b = {b + 1, cCold_[b].generation};
    // Ids and user data are copied because an End event may be sent after the collider is gone and
    // its slot has been reused.
    r.userA = cCold_[a].userData;
    r.userB = cCold_[b].userData;
    r.stampA = cHot_[a].stamp;
    r.stampB = cHot_[b].stamp;
    r.is3D = is3D;
    curPairs_.push_back(r);
}

void TriggerWorld::findPairs() {
    curPairs_.clear();
    uint32_t scanned = 0;
    forEachGroupPair([&](uint32_t walkerIndex, uint32_t gridIndex, bool is3D) {
        const Group& walker = groups_[walkerIndex];
        const Group& grid = groups_[gridIndex];
        // With itself, a group takes each pair once, from its earlier member.
        const bool self = walkerIndex == gridIndex;
        const uint32_t b0 = cellStart_[walker.cellOffset];
        // Spans the cells and the large bucket, so large proxies walk as well.
        const uint32_t e0 = cellStart_[walker.cellOffset + walker.nx * walker.ny + 1];
        for (uint32_t i = b0; i < e0; ++i) {
            const Proxy q = sorted_[i];
            scanned += forCandidates(grid, q.minX, q.minY, q.maxX, q.maxY, self ? i + 1 : 0,
                                     [&](const Proxy& p) { addPairIfOverlapping(q.slot, p.slot, is3D); });
        }
    });
    stats_.candidates = scanned;
    // emitEvents relies on this order for its merge. It also makes the order of events depend on
    // slots and not on the grid layout.
    std::sort(curPairs_.begin(), curPairs_.end(),
              [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
}

void TriggerWorld::emitEvents() {
    events_.clear();
    begins_.clear();
    stays_.clear();
    auto event = [](ContactEvent::Type t, const PairRecord& r) {
        return ContactEvent{t, r.a, r.b, r.userA, r.userB, r.is3D};
    };
    size_t i = 0, j = 0;
    const size_t np = prevPairs_.size(), nc = curPairs_.size();
    // Walks both sorted lists together. Previous keys {1, 4} and current keys {4, 6} give End for
    // 1, then Stay for 4 if the stamps agree, then Begin for 6.
    while (i < np || j < nc) {
        if (j == nc || (i < np && prevPairs_[i].key < curPairs_[j].key)) {
            events_.push_back(event(ContactEvent::Type::End, prevPairs_[i++]));
        } else if (i == np || curPairs_[j].key < prevPairs_[i].key) {
            begins_.push_back(event(ContactEvent::Type::Begin, curPairs_[j++]));
        } else {
            const PairRecord& was = prevPairs_[i++];
            const PairRecord& now = curPairs_[j++];
            // A changed stamp means that one side was switched off or replaced between the steps,
            // so the same key stands for a broken contact.
            if (was.stampA == now.stampA && was.stampB == now.stampB) {
                stays_.push_back(event(ContactEvent::Type::Stay, now));
            } else {
                events_.push_back(event(ContactEvent::Type::End, was));
                begins_.push_back(event(ContactEvent::Type::Begin, now));
            }
        }
    }
    // Must be counted before the lists are joined, while events_ holds nothing but ends.
    stats_.ends = static_cast<uint32_t>(events_.size());
    stats_.begins = static_cast<uint32_t>(begins_.size());
    stats_.stays = static_cast<uint32_t>(stays_.size());
    stats_.contacts = static_cast<uint32_t>(nc);
    // Listeners see ends first, then begins, then stays, each in key order.
    events_.insert(events_.end(), begins_.begin(), begins_.end());
    events_.insert(events_.end(), stays_.begin(), stays_.end());
    // The current pairs become the previous ones for the next step; the old buffer is kept and
    // cleared by findPairs.
    prevPairs_.swap(curPairs_);
}

// ---- queries

template <class Test>
uint32_t TriggerWorld::query(float minX, float minY, float maxX, float maxY, uint32_t layerMask, bool in3D,
                             std::vector<ColliderId>& out, Test&& test) const {
    out.clear();
    // NaN bounds would make the box tests meaningless, so such a query finds nothing.
    if (!finite(minX) || !finite(minY) || !finite(maxX) || !finite(maxY)) return 0;
    for (uint32_t l = 0; l < kLayerCount; ++l) {
        if (!(layerMask >> l & 1u)) continue;
        forCandidates(groups_[groupOf(l, in3D)], minX, minY, maxX, maxY, 0, [&](const Proxy& p) {
            // h is the live record and s the snapshot of the last step. Comparing them drops
            // colliders that have changed since, while the shape test uses the position they had
            // in that step.
            const ColliderHot& h = cHot_[p.slot];
            const WorldShape& s = shapes_[p.slot];
            // Switched off, destroyed or moved to another layer since the step: not there.
            if (!h.active || h.stamp != s.stamp || h.layer != l || h.is3D != in3D) return;
            if (test(s)) out.push_back({p.slot + 1, cCold_[p.slot].generation});
        });
    }
    // Candidates arrive by layer and cell; sorting by slot gives callers an order that does not
    // depend on the grid.
    std::sort(out.begin(), out.end(), [](ColliderId x, ColliderId y) { return x.index1 < y.index1; });
    return static_cast<uint32_t>(out.size());
}

uint32_t TriggerWorld::overlapPoint(Vec2 point, uint32_t layerMask, std::vector<ColliderId>& out, bool in3D) const {
    // A point is a box without size and a circle of radius 0, so points on an edge count as
    // inside.
    return query(point.x, point.y, point.x, point.y, layerMask, in3D, out,
                 [&](const WorldShape& s) { return circleOverlaps(point, 0.0f, s); });
}

uint32_t TriggerWorld::overlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                                     bool in3D) const {
    // Negative and NaN radii turn the query into a point test.
    if (!(radius >= 0)) radius = 0;
    return query(center.x - radius, center.y - radius, center.x + radius, center.y + radius, layerMask, in3D, out,
                 [&](const WorldShape& s) { return circleOverlaps(center, radius, s); });
}

}  // namespace engine::phys
