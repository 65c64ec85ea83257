/*
 * Drives TriggerWorld directly, without objects or components: the tests fill in collider and body
 * definitions, step the world and compare the contact events of that step. Changes made between
 * two steps appear in the events of the next one, and those events describe that step alone, so
 * they are read or copied before stepping again. Most tests use a few shapes with positions worked
 * out by hand. The last two fill a world from a seeded generator: one compares the result with a
 * check of every pair, the other compares two equal runs event by event.
 */
#include "platform/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace engine;
using namespace engine::phys;
using Type = ContactEvent::Type;

namespace {

constexpr float kDt = 0.02f;

// Portable across standard libraries, unlike std::uniform_real_distribution.
float uniform(std::mt19937& rng, float lo, float hi) {
    // The shift keeps 24 of the 32 random bits, which a float holds exactly, and 16777216 is 2 to
    // the power 24. The factor therefore runs from 0 up to but not including 1: a shifted value of
    // 8388608 gives 0.5, the middle of the range.
    return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

ColliderDef circleDef(Vec2 pos, float r, uint64_t user, int layer = 0) {
    ColliderDef d;
    d.radius = r;
    d.pose.position = pos;
    d.userData = user;
    d.layer = layer;
    return d;
}

// The extents are measured from the centre, so {1, 0.5} is a box 2 wide and 1 high. The angle is
// in degrees.
ColliderDef boxDef(Vec2 pos, Vec2 half, float angle, uint64_t user) {
    ColliderDef d;
    d.shape = ShapeType::Box;
    d.halfExtents = half;
    d.pose = {pos, angle};
    d.userData = user;
    return d;
}

// (type, userA, userB) of the last step, in emission order.
using Ev = std::tuple<Type, uint64_t, uint64_t>;
// Comparing the whole list also checks the order of the events and that there are no extra ones.
std::vector<Ev> stepEvents(TriggerWorld& w, float dt = kDt) {
    w.step(dt);
    std::vector<Ev> out;
    for (const ContactEvent& e : w.events()) out.emplace_back(e.type, e.userA, e.userB);
    return out;
}

}  // namespace

TEST(TriggerWorld, CirclesPassingGiveBeginStayEnd) {
    TriggerWorld w;
    ColliderId still = w.createCollider(circleDef({0, 0}, 0.5f, 10));
    // The body holds the position and the speed. The collider attached below has an empty pose and
    // goes where the body goes.
    BodyId body = w.createBody({.position = {-3, 0}, .linearVelocity = {1, 0}});
    ColliderDef moving = circleDef({}, 0.5f, 20);
    moving.body = body;
    ColliderId mover = w.createCollider(moving);

    // Steps of 0.5 put the mover at x = -3 + 0.5n: touching at n = 4 and n = 8.
    std::vector<std::vector<Ev>> seen;
    for (int n = 1; n <= 10; ++n) seen.push_back(stepEvents(w, 0.5f));
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const auto& ev = seen[n - 1];
        // At n = 4 the mover is at x = -1, exactly the sum of the radii away, and touching already
        // counts. It touches last at n = 8, so the end is reported one step later, at n = 9 with x
        // = 1.5.
        if (n < 4 || n > 9) {
            EXPECT_TRUE(ev.empty());
            continue;
        }
        ASSERT_EQ(ev.size(), 1u);
        Type want = n == 4 ? Type::Begin : n == 9 ? Type::End : Type::Stay;
        EXPECT_EQ(ev[0], Ev(want, 10, 20));
    }
    // Ids in events are the handles the creator got.
    w.setBodyPose(body, {0, 0}, 0);
    w.step(kDt);
    ASSERT_EQ(w.events().size(), 1u);
    EXPECT_EQ(w.events()[0].a, still);
    EXPECT_EQ(w.events()[0].b, mover);
    EXPECT_FALSE(w.events()[0].is3D);
    EXPECT_EQ(w.contactCount(), 1u);
}

TEST(TriggerWorld, ShapePairsOverlapExactly) {
    struct Case {
        const char* name;
        ColliderDef a, b;
        bool overlap;
    };
    // Touching counts as overlap. The circle off the corner is 0.4 away on both axes, about 0.57,
    // more than its radius 0.5. A box turned by 45 degrees reaches 1.41 sideways: from 2.3 that
    // comes to 0.89, inside the other box's edge at 1, but from 2.5 only to 1.09.
    const Case cases[] = {
        {"circles touching", circleDef({0, 0}, 1, 1), circleDef({2, 0}, 1, 2), true},
        {"circles apart", circleDef({0, 0}, 1, 1), circleDef({2.001f, 0}, 1, 2), false},
        {"circle touching box side", boxDef({0, 0}, {1, 0.5f}, 0, 1), circleDef({1.5f, 0}, 0.5f, 2), true},
        {"circle off box corner", boxDef({0, 0}, {1, 0.5f}, 0, 1), circleDef({1.4f, 0.9f}, 0.5f, 2), false},
        {"circle on rotated box", boxDef({0, 0}, {1, 0.1f}, 45, 1), circleDef({0.6f, 0.6f}, 0.2f, 2), true},
        // Inside the rotated box's bounding box, yet clear of the box itself.
        {"circle beside rotated box", boxDef({0, 0}, {1, 0.1f}, 45, 1), circleDef({0.6f, -0.6f}, 0.2f, 2), false},
        {"boxes touching", boxDef({0, 0}, {1, 1}, 0, 1), boxDef({2, 0}, {1, 1}, 0, 2), true},
        {"rotated corner inside box", boxDef({0, 0}, {1, 1}, 0, 1), boxDef({2.3f, 0}, {1, 1}, 45, 2), true},
        {"rotated corner short of box", boxDef({0, 0}, {1, 1}, 0, 1), boxDef({2.5f, 0}, {1, 1}, 45, 2), false},
        // Only the thin box's own axis separates these.
        {"thin rotated box past corner", boxDef({0, 0}, {1, 1}, 0, 1), boxDef({1.9f, 1.9f}, {0.2f, 2}, 45, 2),
         false},
        {"box turned 90 reaches", boxDef({0, 0}, {0.2f, 2}, 90, 1), circleDef({2.1f, 0}, 0.1f, 2), true},
        {"box turned 90 lost its width", boxDef({0, 0}, {0.2f, 2}, 90, 1), circleDef({0, 0.35f}, 0.1f, 2), false},
        {"circle centre inside box", boxDef({0, 0}, {2, 2}, 30, 1), circleDef({0.1f, 0.1f}, 0.01f, 2), true},
        {"scaled offset circle", [&] {
             // The scale acts on the offset by axis, 1 * 2 = 2, and on the radius by its larger
             // absolute value, 0.5 * 2 = 1. The edge is then at x = 3, where a circle of radius 0
             // just touches; a negative scale must not make the radius negative.
             ColliderDef d = circleDef({0, 0}, 0.5f, 1);
             d.offset = {1, 0};
             d.scale = {2, -1};  // centre at x = 2, radius 1
             return d;
         }(), circleDef({3, 0}, 0.0f, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerWorld w;
        ASSERT_TRUE(w.createCollider(c.a).valid());
        ASSERT_TRUE(w.createCollider(c.b).valid());
        // In a fresh world an overlapping pair gives exactly one event in the first step and a
        // separate pair gives none, so the count alone decides.
        auto ev = stepEvents(w);
        EXPECT_EQ(ev.size(), c.overlap ? 1u : 0u);
    }
}

TEST(TriggerWorld, LayerMatrixDecidesWhoContacts) {
    TriggerWorld w;
    // Both pairs overlap in space, 0.5 apart with radii of 1, so only the layer matrix keeps them
    // from contacting. The second call shows that a layer can also be closed to itself.
    w.setLayerContacts(1, 2, false);
    w.setLayerContacts(3, 3, false);
    w.createCollider(circleDef({0, 0}, 1, 1, 1));
    w.createCollider(circleDef({0.5f, 0}, 1, 2, 2));
    w.createCollider(circleDef({10, 0}, 1, 3, 3));
    ColliderId c4 = w.createCollider(circleDef({10.5f, 0}, 1, 4, 3));
    EXPECT_TRUE(stepEvents(w).empty());
    EXPECT_EQ(w.stats().shapeTests, 0u);  // never paired, not merely rejected

    EXPECT_TRUE(w.layersContact(2, 2));
    EXPECT_FALSE(w.layersContact(2, 1));
    // Names the layers in the opposite order to the call that switched them off, so both orders
    // must reach the same entry.
    w.setLayerContacts(2, 1, true);  // symmetric
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 2}}));
    // Moving a collider to another layer takes effect in the next step without being moved or made
    // again. The new contact is listed before the one that merely goes on.
    w.setLayer(c4, 0);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 3, 4}, {Type::Stay, 1, 2}}));
    // Closing the layers while the two still overlap ends their contact, just as moving apart
    // would.
    w.setLayerContacts(0, 3, false);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::End, 3, 4}, {Type::Stay, 1, 2}}));

    // Out-of-range layers are refused with a reason and change nothing.
    EXPECT_FALSE(w.setLayerContacts(32, 0, false));
    EXPECT_FALSE(w.setLayer(c4, -1));
    EXPECT_FALSE(w.lastError().empty());
    EXPECT_EQ(w.layer(c4), 0);
    EXPECT_FALSE(w.createCollider(circleDef({}, 1, 5, 40)).valid());
    // The message must contain the refused layer number.
    EXPECT_NE(w.lastError().find("40"), std::string::npos);
}

TEST(TriggerWorld, DisablingEndsAndReenablingInsideBeginsAgain) {
    TriggerWorld w;
    w.createCollider(circleDef({0, 0}, 1, 1));
    ColliderId b = w.createCollider(circleDef({0.5f, 0}, 1, 2));
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 2}}));

    w.setColliderEnabled(b, false);
    EXPECT_FALSE(w.colliderEnabled(b));
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::End, 1, 2}}));
    EXPECT_TRUE(stepEvents(w).empty());
    w.setColliderEnabled(b, true);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 2}}));

    // Off and on again between two steps still counts as leaving and coming back.
    w.setColliderEnabled(b, false);
    w.setColliderEnabled(b, true);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::End, 1, 2}, {Type::Begin, 1, 2}}));
    // Switching on what is already on is not a re-entry.
    w.setColliderEnabled(b, true);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Stay, 1, 2}}));
}

TEST(TriggerWorld, DestroyEndsContactsWithTheOldHandles) {
    TriggerWorld w;
    ColliderId a = w.createCollider(circleDef({0, 0}, 1, 1));
    ColliderId b = w.createCollider(circleDef({0.5f, 0}, 1, 2));
    // Makes the contact exist first, so that destroying b leaves something to end.
    w.step(kDt);
    ASSERT_TRUE(w.destroyCollider(b));
    EXPECT_FALSE(w.isValid(b));
    EXPECT_FALSE(w.destroyCollider(b));
    EXPECT_FALSE(w.setCircleRadius(b, 3));

    // The slot is reused at once; the newcomer is a different collider.
    ColliderId c = w.createCollider(circleDef({-0.5f, 0}, 1, 3));
    EXPECT_EQ(c.index1, b.index1);
    EXPECT_NE(c, b);
    w.step(kDt);
    auto ev = w.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, Type::End);
    EXPECT_EQ(ev[0].a, a);
    // The end must still name the destroyed collider and its user number 2, although the slot
    // already belongs to number 3. Whoever receives the event can then tell which one left.
    EXPECT_EQ(ev[0].b, b);
    EXPECT_EQ(ev[0].userB, 2u);
    EXPECT_EQ(ev[1].type, Type::Begin);
    EXPECT_EQ(ev[1].b, c);
    EXPECT_EQ(ev[1].userB, 3u);

    // Destroying a body leaves its colliders in place, detached.
    BodyId body = w.createBody({.position = {0.25f, 0}, .linearVelocity = {5, 0}});
    ColliderDef onBody = circleDef({}, 0.1f, 4);
    onBody.body = body;
    ColliderId d = w.createCollider(onBody);
    w.destroyCollider(c);
    w.step(kDt);  // body now at x = 0.35
    ASSERT_TRUE(w.destroyBody(body));
    EXPECT_FALSE(w.isValid(body));
    EXPECT_FALSE(w.colliderBody(d).valid());
    // A collider still tied to the moving body would travel 0.1 a step, to x = 0.85 after these
    // five. It stays at 0.35, so the point there hits it and the large circle, two in all.
    for (int i = 0; i < 5; ++i) w.step(kDt);
    std::vector<ColliderId> hits;
    EXPECT_EQ(w.overlapPoint({0.35f, 0}, ~0u, hits), 2u);
    // Allowed now because no body owns the pose any more. For a collider on a body the same call
    // is refused.
    EXPECT_TRUE(w.setColliderPose(d, {5, 5}, 0));
}

TEST(TriggerWorld, SizeChangesTakeEffectNextStep) {
    TriggerWorld w;
    w.createCollider(circleDef({0, 0}, 0.5f, 1));
    ColliderId grow = w.createCollider(circleDef({2, 0}, 0.5f, 2));
    ColliderId box = w.createCollider(boxDef({0, 3}, {0.1f, 0.1f}, 0, 3));
    EXPECT_TRUE(stepEvents(w).empty());

    // The centres are 2 apart, and 1.5 + 0.5 reaches exactly that. Before, the radii added up to
    // only 1.
    ASSERT_TRUE(w.setCircleRadius(grow, 1.5f));
    EXPECT_EQ(w.circleRadius(grow), 1.5f);
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 2}}));
    ASSERT_TRUE(w.setCircleRadius(grow, 0.5f));
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::End, 1, 2}}));
    // Scale grows the radius by the larger axis.
    ASSERT_TRUE(w.setColliderScale(grow, {0.5f, -3}));
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 2}}));

    // The box is centred at y = 3, so its lower edge comes down to 0.4, inside the first circle's
    // 0.5.
    ASSERT_TRUE(w.setBoxHalfExtents(box, {0.1f, 2.6f}));
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Begin, 1, 3}, {Type::Stay, 1, 2}}));
    // Wrong shape or bad numbers are refused and keep the old size.
    EXPECT_FALSE(w.setCircleRadius(box, 1));
    EXPECT_FALSE(w.setBoxHalfExtents(grow, {1, 1}));
    EXPECT_FALSE(w.setCircleRadius(grow, -1));
    EXPECT_FALSE(w.setCircleRadius(grow, NAN));
    EXPECT_EQ(w.circleRadius(grow), 0.5f);
    // Both contacts go on, which shows that none of the refused calls changed a size. Within one
    // type the events are in order of the pair, so 1 and 2 come before 1 and 3.
    EXPECT_EQ(stepEvents(w), (std::vector<Ev>{{Type::Stay, 1, 2}, {Type::Stay, 1, 3}}));
}

TEST(TriggerWorld, BodiesCarryCollidersWithRotatingOffsets) {
    TriggerWorld w;
    BodyId body = w.createBody({.linearVelocity = {1, 0}, .angularVelocity = 90, .userData = 7});
    ColliderDef def = circleDef({}, 0.05f, 1);
    def.offset = {2, 0};
    def.body = body;
    ColliderId c = w.createCollider(def);
    EXPECT_EQ(w.colliderBody(c), body);
    EXPECT_EQ(w.bodyUserData(body), 7u);

    ColliderDef sibling = def;
    sibling.userData = 2;
    // It lies exactly on c, so only the shared body can explain why no contact appears.
    w.createCollider(sibling);  // overlaps c, but one body never contacts itself
    EXPECT_TRUE(stepEvents(w).empty());
    // Starts at 1 because the stepEvents call above already took the first step. Fifty steps of
    // 0.02 make one second: 1 unit of travel and 90 degrees of turn.
    for (int i = 1; i < 50; ++i) w.step(kDt);  // one second
    Pose p = w.bodyPose(body);
    EXPECT_NEAR(p.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.angle, 90.0f, 1e-3f);
    std::vector<ColliderId> hits;
    // The offset (2, 0) turned by 90 degrees becomes (0, 2). Added to the body at (1, 0) it gives
    // (1, 2), where both colliders are found, the older one first.
    EXPECT_EQ(w.overlapPoint({1, 2}, ~0u, hits), 2u);
    EXPECT_EQ(hits[0], c);
    EXPECT_EQ(w.overlapPoint({3, 0}, ~0u, hits), 0u);  // where it would be unrotated

    // A teleport carries it too; a spinning body's angle stays in range.
    w.setLinearVelocity(body, {});
    w.setAngularVelocity(body, 0);
    // Half a turn makes the offset (-2, 0), so the colliders land at (3, 5). Both speeds are set
    // to zero first, or the next step would move the body on from there.
    w.setBodyPose(body, {5, 5}, 180);
    w.step(kDt);
    EXPECT_EQ(w.overlapPoint({3, 5}, ~0u, hits), 2u);
    w.setAngularVelocity(body, 3600);
    // 3600 degrees a second are 72 a step, 7200 over the loop. The angle has to be wrapped on the
    // way to stay below 360.
    for (int i = 0; i < 100; ++i) w.step(kDt);
    EXPECT_LT(std::fabs(w.bodyPose(body).angle), 360.0f);
    EXPECT_FALSE(w.setColliderPose(c, {0, 0}, 0));  // the body owns its pose
    EXPECT_EQ(w.angularVelocity(body), 3600.0f);
    EXPECT_EQ(w.linearVelocity(body), Vec2(0, 0));
}

TEST(TriggerWorld, ThreeDimensionalCollidersKeepToThemselves) {
    TriggerWorld w;
    // All four circles share one place and differ only in the flag and the user number. Of the six
    // possible pairs just the two with equal flags may contact.
    auto make = [&](uint64_t user, bool flag3D) {
        ColliderDef d = circleDef({0, 0}, 1, user);
        d.flag3D = flag3D;
        return w.createCollider(d);
    };
    make(1, false);
    make(2, true);
    make(3, false);
    make(4, true);
    w.step(kDt);
    ASSERT_EQ(w.events().size(), 2u);
    EXPECT_EQ(w.events()[0].userA, 1u);
    EXPECT_EQ(w.events()[0].userB, 3u);
    EXPECT_FALSE(w.events()[0].is3D);
    EXPECT_EQ(w.events()[1].userA, 2u);
    EXPECT_EQ(w.events()[1].userB, 4u);
    EXPECT_TRUE(w.events()[1].is3D);
    std::vector<ColliderId> hits;
    // The last argument asks for the 3D colliders, so the query finds numbers 2 and 4 and leaves
    // out the flat ones at the same place.
    EXPECT_EQ(w.overlapCircle({0, 0}, 0.1f, ~0u, hits, true), 2u);
}

TEST(TriggerWorld, BadInputIsRefusedWithoutHarm) {
    TriggerWorld w;
    EXPECT_FALSE(w.createBody({.position = {NAN, 0}}).valid());
    EXPECT_FALSE(w.lastError().empty());
    // A made-up handle for a world without bodies. Moving such a body and attaching a collider to
    // it must both be refused.
    BodyId stale{3, 1};
    EXPECT_FALSE(w.setBodyPose(stale, {}, 0));
    ColliderDef onStale = circleDef({}, 1, 1);
    onStale.body = stale;
    EXPECT_FALSE(w.createCollider(onStale).valid());
    EXPECT_FALSE(w.createCollider(circleDef({}, -1, 1)).valid());
    // The refused definitions must not leave a half-made collider behind.
    EXPECT_EQ(w.colliderCount(), 0u);

    // A body flung to infinity drops out of contact instead of poisoning the step.
    BodyId body = w.createBody({.linearVelocity = {3e38f, 0}});
    ColliderDef def = circleDef({}, 1, 1);
    def.body = body;
    w.createCollider(def);
    w.createCollider(circleDef({0, 0}, 1, 2));
    // The time step is not a number, so the body stays where it is, but the contacts are still
    // worked out: both circles are at the origin and touch.
    w.step(NAN);  // moves nothing
    EXPECT_EQ(w.contactCount(), 1u);
    // 3e38 is close to the largest float, so multiplied by 10 it overflows to infinity. This step
    // ends the contact, which is why the one after it has no events left to report.
    w.step(10);
    w.step(10);
    // The collider is skipped in both long steps and the value is still 1, so the figure covers
    // the last step only.
    EXPECT_EQ(w.stats().skippedNonFinite, 1u);
    EXPECT_EQ(w.contactCount(), 0u);
    ASSERT_EQ(w.events().size(), 0u);
}

// The grids must find exactly what checking every pair finds, whatever the sizes.
TEST(TriggerWorld, BroadPhaseMissesNothing) {
    std::mt19937 rng(1234);
    TriggerWorld w;
    w.setLayerContacts(0, 0, false);
    w.setLayerContacts(1, 2, false);
    struct Ref {
        Vec2 c;
        Vec2 half;
        bool box;
        int layer;
    };
    std::vector<Ref> refs;
    // The index doubles as the user number, so an event can be traced back to its entry in refs.
    // The sizes are mixed deliberately: one of 6, every fiftieth up to 2 and the rest up to 0.4,
    // so small shapes must also be found against much larger ones.
    for (int i = 0; i < 600; ++i) {
        Ref r;
        r.c = {uniform(rng, -8, 8), uniform(rng, -12, 12)};
        r.box = rng() % 3 == 0;
        float size = i == 0 ? 6.0f : uniform(rng, 0.02f, i % 50 == 0 ? 2.0f : 0.4f);
        r.half = r.box ? Vec2{size, uniform(rng, 0.02f, 0.5f)} : Vec2{size, size};
        r.layer = static_cast<int>(rng() % 4);
        ColliderDef d = r.box ? boxDef(r.c, r.half, 0, i) : circleDef(r.c, size, i, r.layer);
        // boxDef takes no layer, so it is set here for both shapes. Without this the world would
        // use another layer for boxes than the one kept in refs.
        d.layer = r.layer;
        w.createCollider(d);
        refs.push_back(r);
    }
    // It overlaps nothing, so number 9999 must not turn up among the found pairs.
    w.createCollider(circleDef({1e6f, -1e6f}, 1, 9999, 3));  // stretches one grid
    w.step(kDt);

    // The plain reference test. The boxes here have angle 0, so comparing the distance on each
    // axis is enough, and for a circle half.x is the radius. For a mixed pair the circle's centre
    // is clamped to the box to get the nearest point. Each comparison includes equality, because
    // touching counts.
    auto overlaps = [](const Ref& a, const Ref& b) {
        if (!a.box && !b.box) return (a.c - b.c).sqrLength() <= (a.half.x + b.half.x) * (a.half.x + b.half.x);
        if (a.box && b.box)
            return std::fabs(a.c.x - b.c.x) <= a.half.x + b.half.x && std::fabs(a.c.y - b.c.y) <= a.half.y + b.half.y;
        const Ref& box = a.box ? a : b;
        const Ref& circle = a.box ? b : a;
        Vec2 d = circle.c - box.c;
        Vec2 q{std::clamp(d.x, -box.half.x, box.half.x), std::clamp(d.y, -box.half.y, box.half.y)};
        return (d - q).sqrLength() <= circle.half.x * circle.half.x;
    };
    std::set<std::pair<uint64_t, uint64_t>> expected, found;
    // Visits each pair once with the smaller index first. The events must name their colliders in
    // the same order, or the two sets would differ.
    for (size_t i = 0; i < refs.size(); ++i)
        for (size_t j = i + 1; j < refs.size(); ++j)
            if (w.layersContact(refs[i].layer, refs[j].layer) && overlaps(refs[i], refs[j])) expected.insert({i, j});
    for (const ContactEvent& e : w.events()) {
        EXPECT_EQ(e.type, Type::Begin);
        found.insert({e.userA, e.userB});
    }
    // Keeps the test meaningful: two empty sets would be equal as well.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(found, expected);
    // Checking every pair would mean about 180000 candidates, and the limit here is 36000. A grid
    // that finds everything by pairing everything would fail.
    EXPECT_LT(w.stats().candidates, 600u * 600u / 10u);
}

// Same calls, same events: nothing may depend on addresses or hashing.
TEST(TriggerWorld, IdenticalWorldsGiveIdenticalEvents) {
    // The generator, the world and all handles are made inside, so the two runs share nothing but
    // the seed and can differ only through something that is not part of the calls.
    auto run = [](std::vector<ContactEvent>& log) {
        std::mt19937 rng(99);
        TriggerWorld w;
        w.setLayerContacts(0, 0, false);
        std::vector<BodyId> bodies;
        std::vector<ColliderId> colliders;
        for (int i = 0; i < 400; ++i) {
            BodyDef bd;
            bd.position = {uniform(rng, -6, 6), uniform(rng, -10, 10)};
            bd.linearVelocity = {uniform(rng, -3, 3), uniform(rng, -3, 3)};
            bd.angularVelocity = i % 7 == 0 ? uniform(rng, -180, 180) : 0;
            bodies.push_back(w.createBody(bd));
            ColliderDef cd = i % 5 == 0 ? boxDef({}, {uniform(rng, 0.05f, 0.4f), 0.1f}, uniform(rng, 0, 90), i)
                                        : circleDef({}, uniform(rng, 0.05f, 0.4f), i, static_cast<int>(rng() % 3));
            cd.offset = {uniform(rng, -0.2f, 0.2f), 0};
            cd.flag3D = i % 11 == 0;
            cd.body = bodies.back();
            colliders.push_back(w.createCollider(cd));
        }
        for (int s = 0; s < 1000; ++s) {
            // Keep everyone in play and stir the state a little.
            for (BodyId b : bodies) {
                Pose p = w.bodyPose(b);
                // A body that leaves the field is put back on the opposite side, a little inward:
                // x = 6.1 becomes -5.49. Without this the bodies would drift apart and contacts
                // would die out over the 1000 steps.
                if (std::fabs(p.position.x) > 6 || std::fabs(p.position.y) > 10)
                    w.setBodyPose(b, {-p.position.x * 0.9f, -p.position.y * 0.9f}, p.angle);
            }
            size_t k = rng() % colliders.size();
            switch (rng() % 4) {
                case 0: w.setColliderEnabled(colliders[k], !w.colliderEnabled(colliders[k])); break;
                // The pick may be a box, which refuses a radius. The random number is drawn all
                // the same, so both runs stay in step.
                case 1: w.setCircleRadius(colliders[k], uniform(rng, 0.05f, 0.5f)); break;
                case 2:
                    w.destroyCollider(colliders[k]);
                    // Created without a body and attached afterwards, a different path from the
                    // definitions above. The user numbers start at 1000, clear of the first 400,
                    // so the log tells a replacement from the collider it replaced.
                    colliders[k] = w.createCollider(circleDef({}, 0.2f, 1000 + s, 1));
                    w.setColliderBody(colliders[k], bodies[k]);
                    break;
                default: break;
            }
            w.step(kDt);
            auto ev = w.events();
            // Ends, then Begins, then Stays, each by pair.
            for (size_t i = 1; i < ev.size(); ++i) {
                // Turns the order into a key that can be compared: first the type, then the index
                // of each collider. An end for a high pair thus still comes before a begin for a
                // low one.
                auto rank = [](const ContactEvent& e) {
                    int t = e.type == Type::End ? 0 : e.type == Type::Begin ? 1 : 2;
                    return std::make_tuple(t, e.a.index1, e.b.index1);
                };
                ASSERT_LE(rank(ev[i - 1]), rank(ev[i])) << "step " << s;
            }
            // Copied now because the next step replaces the world's events.
            log.insert(log.end(), ev.begin(), ev.end());
        }
    };
    std::vector<ContactEvent> first, second;
    run(first);
    run(second);
    // Makes sure the runs produced enough contacts for the comparison to mean something. The equal
    // length checked next is what allows both logs to be read with one index.
    ASSERT_GT(first.size(), 10000u);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Fatal checks stop at the first difference, which is the useful one: everything after it
        // would most likely differ as well.
        ASSERT_EQ(first[i].type, second[i].type) << i;
        ASSERT_EQ(first[i].a, second[i].a) << i;
        ASSERT_EQ(first[i].b, second[i].b) << i;
        ASSERT_EQ(first[i].userA, second[i].userA) << i;
        ASSERT_EQ(first[i].userB, second[i].userB) << i;
        ASSERT_EQ(first[i].is3D, second[i].is3D) << i;
    }
}
