// Collider and body components: contacts reach the components of both objects.
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// Drives small worlds of colliders and bodies frame by frame and checks which contact callbacks
// their components receive. Contacts logs the flat callbacks as text such as "enter B", keeping
// their order, while Relay3D counts the 3D ones, so a test can tell which kind arrived. The
// fixture resets shared state, builds circles and advances its world. Contacts come out of
// stepping, so each test changes something, steps, and only then reads the log.
struct Contacts : Component {
    std::vector<std::string> seen;
    void onTriggerEnter(Collider& c) override { seen.push_back("enter " + c.name()); }
    void onTriggerStay(Collider& c) override { seen.push_back("stay " + c.name()); }
    void onTriggerExit(Collider& c) override { seen.push_back("exit " + c.name()); }
    int count(const std::string& s) const { return static_cast<int>(std::count(seen.begin(), seen.end(), s)); }
};

struct Relay3D : Component {
    int enters = 0, stays = 0;
    void onTrigger3DEnter(Collider&) override { ++enters; }
    void onTrigger3DStay(Collider&) override { ++stays; }
};

class PhysicsTest : public ::testing::Test {
protected:
    // gtest constructs the fixture, world included, before calling this, so the reset comes after
    // World's constructor but before the test body makes its first object.
    void SetUp() override { resetSharedState(); }
    Object& circle(const std::string& name, Vec3 pos, float r) {
        Object& o = world.createObject(name);
        o.setPosition(pos);
        o.addComponent<CircleCollider>().radius = r;
        return o;
    }
    // The expected counts rely on one frame of 0.02 seconds giving one contact pass: an overlap
    // lasting two frames is one enter and one stay.
    void steps(int n) { world.frames(n, 0.02); }
    World world;
};

}  // namespace

// Forty steps of 0.2 carry the bullet 8 units, from x = -3 to about 5. The radii add up to 0.6, so
// it overlaps the wall from -0.6 to 0.6, roughly six steps. The first is the enter, and asking for
// only three stays leaves room for rounding at the edges.
TEST_F(PhysicsTest, MovingBodyEntersStaysAndExits) {
    Object& wall = circle("Wall", {0, 0, 0}, 0.5f);
    auto& heard = wall.addComponent<Contacts>();
    Object& bullet = circle("Bullet", {-3, 0, 0}, 0.1f);
    bullet.addComponent<Rigidbody>().velocity = {10, 0};  // 0.2 units per step
    steps(40);
    EXPECT_EQ(heard.count("enter Bullet"), 1);
    EXPECT_EQ(heard.count("exit Bullet"), 1);
    EXPECT_GE(heard.count("stay Bullet"), 3);
    EXPECT_GT(bullet.position().x, 3.0f);
    EXPECT_EQ(heard.seen.front(), "enter Bullet");
    EXPECT_EQ(heard.seen.back(), "exit Bullet");
}

TEST_F(PhysicsTest, DisabledComponentsStillHearContactsButInactiveObjectsDoNot) {
    Object& a = circle("A", {0, 0, 0}, 1);
    auto& heard = a.addComponent<Contacts>();
    heard.setEnabled(false);
    circle("B", {0.5f, 0, 0}, 1);
    steps(1);
    EXPECT_EQ(heard.count("enter B"), 1);
    a.setActive(false);
    steps(3);
    // Zero also shows that the first step gave an enter without a stay beside it.
    EXPECT_EQ(heard.count("stay B"), 0);
}

TEST_F(PhysicsTest, ColliderSwitchedBackOnInsideAnotherEntersAgain) {
    Object& a = circle("A", {0, 0, 0}, 1);
    auto& heard = a.addComponent<Contacts>();
    Object& b = circle("B", {0.5f, 0, 0}, 1);
    steps(2);
    auto* col = b.getComponent<CircleCollider>();
    col->setEnabled(false);
    steps(1);
    // Switching the collider off ends the contact with an exit, as B still exists to be named;
    // destroying an object, tested below, gives none.
    EXPECT_EQ(heard.count("exit B"), 1);
    col->setEnabled(true);
    steps(1);
    EXPECT_EQ(heard.count("enter B"), 2);
}

TEST_F(PhysicsTest, DestroyedColliderStopsContactsAndRadiusChangesTakeEffect) {
    Object& a = circle("A", {0, 0, 0}, 0.5f);
    auto& heard = a.addComponent<Contacts>();
    Object& b = circle("B", {2, 0, 0}, 0.5f);
    steps(2);
    EXPECT_TRUE(heard.seen.empty());
    // The centres are 2 apart. Radii of 0.5 and 0.5 fall short, but 0.5 + 1.6 = 2.1 overlaps
    // without either object moving.
    b.getComponent<CircleCollider>()->radius = 1.6f;  // a growing ring
    steps(1);
    EXPECT_EQ(heard.count("enter B"), 1);
    world.destroy(b);
    steps(3);
    EXPECT_EQ(heard.count("stay B"), 0);
    EXPECT_EQ(heard.count("exit B"), 0);  // nothing left to name
}

// None of the three objects is moved, so they share one place and only the is3D flag separates
// them. Relay carries both kinds of listener: the 3D one must hear Ship, and the flat one must
// stay silent.
TEST_F(PhysicsTest, ThreeDimensionalContactsAreKeptApart) {
    // Built switched off, so the flag is set before the colliders are made.
    auto make = [&](const std::string& name, bool is3D) -> Object& {
        Object& o = world.createObject(name);
        o.setActive(false);
        o.addComponent<CircleCollider>().is3D = is3D;
        return o;
    };
    Object& relay = make("Relay", true);
    auto& r = relay.addComponent<Relay3D>();
    auto& flat = relay.addComponent<Contacts>();
    Object& ship = make("Ship", true);
    Object& other = make("Flat", false);
    auto& otherHeard = other.addComponent<Contacts>();
    for (Object* o : {&relay, &ship, &other}) o->setActive(true);
    steps(2);
    EXPECT_EQ(r.enters, 1);
    EXPECT_EQ(r.stays, 1);
    EXPECT_TRUE(flat.seen.empty());
    EXPECT_TRUE(otherHeard.seen.empty());
}

TEST_F(PhysicsTest, BoxesRotateWithTheirObjects) {
    Object& box = world.createObject("Box");
    box.addComponent<BoxCollider>().size = {4, 0.2f};
    auto& heard = box.addComponent<Contacts>();
    circle("Probe", {0, 1.5f, 0}, 0.1f);
    steps(1);
    EXPECT_TRUE(heard.seen.empty());
    // The probe's lower edge is at y = 1.4, well above the flat box. A quarter turn stands the
    // side of length 4 upright, which reaches at least y = 2 and covers the probe.
    box.setRotation(Quat::fromZ(90));
    steps(1);
    EXPECT_EQ(heard.count("enter Probe"), 1);
}

// Colliders and bodies leave the system's live lists from anywhere, as bullets go in the
// order they leave the screen; every one left still moves with its body or follows its
// object, whichever order the others went in.
TEST_F(PhysicsTest, CollidersAndBodiesLeavingInAnyOrderLeaveTheRestWorking) {
    // Each row lists indexes to destroy, in that order: first, last, neighbours, a mixed order,
    // all but the ends, all but the last. Every row must leave a survivor, or the search for one
    // below would run past the end of movers.
    const std::vector<std::vector<int>> orders = {{0}, {5}, {2, 3}, {5, 0, 3}, {1, 2, 3, 4}, {0, 1, 2, 3, 4}};
    for (const auto& gone : orders) {
        SCOPED_TRACE(::testing::PrintToString(gone));
        World w;
        constexpr int kEach = 6;
        std::vector<Object*> movers, posts;
        for (int i = 0; i < kEach; ++i) {
            Object& m = w.createObject("M" + std::to_string(i));
            // Columns stand 10 apart with posts 100 above movers, so with radii of 0.1 none touch
            // each other or the probe.
            m.setPosition({10.0f * static_cast<float>(i), 0, 0});
            m.addComponent<CircleCollider>().radius = 0.1f;
            m.addComponent<Rigidbody>().velocity = {0, 1};
            movers.push_back(&m);
            Object& p = w.createObject("P" + std::to_string(i));
            p.setPosition({10.0f * static_cast<float>(i), 100, 0});
            p.addComponent<CircleCollider>().radius = 0.1f;
            posts.push_back(&p);
        }
        Object& probe = w.createObject("Probe");
        probe.setPosition({-50, -50, 0});
        probe.addComponent<CircleCollider>().radius = 0.5f;
        auto& heard = probe.addComponent<Contacts>();
        w.frames(1, 0.02);
        for (int i : gone) {
            // The pointers to destroyed objects stay in both vectors, so later loops must skip
            // these indexes.
            w.destroy(*movers[static_cast<size_t>(i)]);
            w.destroy(*posts[static_cast<size_t>(i)]);
        }
        w.frames(1, 0.02);
        // A survivor's body switched off and on again is listed once: it moves at its speed.
        int survivor = 0;
        while (std::count(gone.begin(), gone.end(), survivor)) ++survivor;
        auto* toggled = movers[static_cast<size_t>(survivor)]->getComponent<Rigidbody>();
        toggled->setEnabled(false);
        w.frames(1, 0.02);
        toggled->setEnabled(true);
        for (int i = 0; i < kEach; ++i) {
            if (std::count(gone.begin(), gone.end(), i)) continue;
            SCOPED_TRACE(i);
            Object& m = *movers[static_cast<size_t>(i)];
            // Read afresh for each survivor, because the others keep moving during earlier rounds.
            // Ten frames at speed 1 give 10 * 0.02 = 0.2; a body listed twice would cover 0.4.
            const float before = m.position().y;
            w.frames(10, 0.02);
            EXPECT_NEAR(m.position().y - before, 0.2f, 1e-4f);
            // Posts have no body, so this checks that a collider follows its object when the
            // position is set directly.
            posts[static_cast<size_t>(i)]->setPosition(probe.position());
            w.frames(1, 0.02);
            EXPECT_EQ(heard.count("enter P" + std::to_string(i)), 1);
            // Checked posts pile up here and may touch one another, but only the probe has a
            // listener, so its log is unaffected.
            posts[static_cast<size_t>(i)]->setPosition({-80, 80, 0});
        }
    }
}
