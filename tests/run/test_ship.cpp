// Ship control and the shared time scale: steering, the view clamp, the fly-in, the
// keyboard controller, and the small followers and relays beside the ship.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/desktop_movement.h"
#include "run/hug_ship.h"
#include "run/keys.h"
#include "run/player_interaction.h"
#include "run/ship_movement.h"
#include "run/time_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

// At the ship's speed of 30 this step allows 30 / 60 = 0.5 units of travel a frame, the figure
// that recurs in the expectations below.
constexpr double kFrame = 1.0 / 60;

// 540 x 960 pixels, orthographic size 8: 60 pixels a unit, the origin at the centre.
Vec2 px(Vec2 w) { return {270 + 60 * w.x, 480 + 60 * w.y}; }

// The camera keeps its default settings: a half height of 8 units, which on a 540 x 960 screen
// gives a half width of 8 * 540 / 960 = 4.5.
void addCamera(World& w) {
    Object& cam = w.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
}

// Holds one world with a camera. Tests that need a fresh store or time scale for each case build
// worlds of their own inside the loop.
class ShipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The input scaling and the time scale are static and outlive a world, so a value left by
        // an earlier test would otherwise carry over.
        resetSharedState();
        addCamera(world);
    }
    // A ship already at the end of its fly-in, so control is live after the first frame.
    ShipMovement& liveShip(Vec3 at = {0, -3, 0}) {
        ship = &world.createObject("Ship");
        // Placed before the first frame, so that frame already finds the ship past the fly-in line
        // and ends the fly-in at once.
        ship->setPosition(at);
        auto& m = ship->addComponent<ShipMovement>();
        world.frame(kFrame);
        return m;
    }
    Vec2 shipAt() const { return ship->position().xy(); }

    World world;
    // Owned by the world. shipAt uses it without a check, so a test has to create the ship first.
    Object* ship = nullptr;
};

void expectNear(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

}  // namespace

// A target outside the view is scaled towards the centre by the smaller of the two edge ratios.
// For (10, 12) these are 4.5 / 10 = 0.45 and 8 / 12 = 0.67, so 0.45 applies and gives (4.5, 5.4).
// Points on an edge or corner count as inside.
TEST(ShipClamp, PullsTargetsOntoTheViewEdgeAlongTheLineThroughTheCentre) {
    const float w = 4.5f, h = 8;
    struct Case {
        Vec2 in, out;
        bool clamped;
    };
    const Case cases[] = {
        {{1, 1}, {1, 1}, false},             // inside
        {{4.5f, 2}, {4.5f, 2}, false},       // on an edge
        {{-4.5f, -8}, {-4.5f, -8}, false},   // on a corner
        {{9, 2}, {4.5f, 1}, true},           // right, shallow
        {{-9, -2}, {-4.5f, -1}, true},       // left, shallow
        {{2, 16}, {1, 8}, true},             // top
        {{-2, -16}, {-1, -8}, true},         // bottom
        {{6, 20}, {2.4f, 8}, true},          // beyond top right, steeper than the diagonal
        {{10, 12}, {4.5f, 5.4f}, true},      // beyond top right, flatter
        {{6, -20}, {2.4f, -8}, true},        // beyond bottom right, steep
        {{-6, 20}, {-2.4f, 8}, true},        // beyond top left, steep
        {{-6, -20}, {-2.4f, -8}, true},      // beyond bottom left, steep
        {{-10, -12}, {-4.5f, -5.4f}, true},  // beyond bottom left, flatter
    };
    for (const Case& c : cases) {
        // The function changes the point in place and returns whether it had to, so it works on a
        // copy.
        Vec2 p = c.in;
        const std::string what = "(" + std::to_string(c.in.x) + ", " + std::to_string(c.in.y) + ")";
        EXPECT_EQ(ShipMovement::clampToView(p, w, h), c.clamped) << what;
        expectNear(p, c.out, what);
    }
}

// Control is relative: the finger lands at the centre while the ship is at (0, -3), and only the
// finger's travel counts.
TEST_F(ShipTest, DragMovesTheTargetByScaledFingerTravelAndARestingFingerStopsTheShip) {
    ShipMovement& m = liveShip();
    EXPECT_TRUE(m.startMovementFinished);
    EXPECT_FLOAT_EQ(m.cameraHeight, 8);
    EXPECT_FLOAT_EQ(m.cameraWidth, 4.5f);

    world.input().fingerDown(0, px({0, 0}));
    world.frame(kFrame);  // began: anchors only
    expectNear(shipAt(), {0, -3}, "nothing moves as the touch begins");

    // One unit of travel times the scaling of 2 puts the target at x = 2, but a single frame
    // covers no more than 0.5 of that.
    world.input().fingerMove(0, px({1, 0}));
    world.frame(kFrame);
    expectNear(m.shipCurrent, {2, -3}, "2 x one unit of finger travel");
    expectNear(shipAt(), {0.5f, -3}, "at most speed x frame time");

    // Ten frames at 0.5 would easily cover the remaining 1.5 units, so a ship still at 0.5 shows
    // that it advances only while the finger moves.
    world.frames(10, kFrame);  // the finger rests
    expectNear(shipAt(), {0.5f, -3}, "a resting finger leaves the ship short of its target");
}

TEST_F(ShipTest, ClampReAnchorsTheDragSoMovingBackMovesTheShipBackAtOnce) {
    ShipMovement& m = liveShip();
    world.input().fingerDown(0, px({0, 0}));
    world.frame(kFrame);
    world.input().fingerMove(0, px({4, 0}));  // target (8, -3): past the right edge
    world.frame(kFrame);
    // The target (8, -3) shrinks by 4.5 / 8, which gives (4.5, -1.6875).
    const Vec2 edge{4.5f, -3 * 4.5f / 8};
    expectNear(m.shipCurrent, edge, "on the right edge where the line from the centre meets it");
    expectNear(m.shipOrigin, edge, "ship anchor moved to the edge");
    expectNear(m.touchOrigin, {4, 0}, "finger anchor moved to the finger");

    // From the new anchors the target is 4.5 + 2 * (3 - 4) = 2.5. With the old ones it would be 2
    // * 3 = 6, still past the edge, and the ship would not turn back until the finger had made up
    // the excess.
    world.input().fingerMove(0, px({3, 0}));
    world.frame(kFrame);
    expectNear(m.shipCurrent, {2.5f, edge.y}, "one unit back is two units back from the edge");
}

TEST_F(ShipTest, FlyInIgnoresTouchesAndAFingerHeldThroughItDragsFromWhereTheShipArrived) {
    ship = &world.createObject("Ship");
    // Starts below the bottom edge, which lies at -8.
    ship->setPosition({0, -10, 0});
    auto& m = ship->addComponent<ShipMovement>();
    m.startMovementSpeed = 4;
    world.input().fingerDown(0, px({0, 0}));
    int frames = 0;
    for (; frames < 600 && !m.startMovementFinished; ++frames) {
        // The finger jumps between x = 0 and x = 1 from frame to frame, so a drag accepted during
        // the fly-in would show at once as sideways movement.
        world.input().fingerMove(0, px({frames % 2 ? 1.0f : 0.0f, 0}));
        world.frame(kFrame);
        ASSERT_FLOAT_EQ(ship->position().x, 0) << "frame " << frames;
    }
    ASSERT_TRUE(m.startMovementFinished);
    EXPECT_GT(frames, 30);
    EXPECT_GT(ship->position().y, ShipMovement::kFlyInDone);

    const Vec2 arrived = shipAt();
    // The counter was raised once more after the last pass, so frames - 1 is the pass that last
    // placed the finger: odd means x = 1, even means x = 0.
    const Vec2 finger = (frames - 1) % 2 ? Vec2{1, 0} : Vec2{0, 0};
    // A quarter unit times the scaling of 2 is half a unit from the arrival point. Had the anchor
    // stayed where the touch began, a finger ending at 1 would give 2.5 instead.
    world.input().fingerMove(0, px(finger + Vec2{0.25f, 0}));
    world.frame(kFrame);
    expectNear(m.shipCurrent, arrived + Vec2{0.5f, 0}, "the drag counts from the arrival");
}

TEST_F(ShipTest, StoredInputScalingIsUsedAsItIsAndAnAbsentOneIsWritten) {
    struct Case {
        const char* name;
        void (*prepare)(Store&);
        float scaling;   // in force after start
        float stepX;     // ship travel for one unit of finger travel (one frame, speed 30)
    };
    // Scalings of 1.5, 2 and 3 put the target at least 1.5 units away, so the speed limit makes
    // the step 0.5 for all of them. Only 0 leaves the target on the ship and the step at zero.
    const Case cases[] = {
        {"absent", [](Store&) {}, 2.0f, 0.5f},
        {"stored 1.5", [](Store& s) { s.setFloat(keys::InputScaling, 1.5f); }, 1.5f, 0.5f},
        {"stored 0 freezes", [](Store& s) { s.setFloat(keys::InputScaling, 0.0f); }, 0.0f, 0.0f},
        {"stored as a whole number", [](Store& s) { s.setInt(keys::InputScaling, 3); }, 3.0f, 0.5f},
        {"damaged: a string", [](Store& s) { s.setString(keys::InputScaling, "fast"); }, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        resetSharedState();
        World w;
        addCamera(w);
        c.prepare(w.store());
        // Taken before the first frame, because that frame writes the default when the key is
        // absent.
        const bool hadKey = w.store().hasKey(keys::InputScaling);
        Object& s = w.createObject("Ship");
        s.setPosition({0, -3, 0});
        auto& m = s.addComponent<ShipMovement>();
        // Created just before the frame in which the ship starts, so that the complaint about a
        // damaged setting is captured.
        LogCapture log;
        w.frame(kFrame);
        EXPECT_FLOAT_EQ(ShipMovement::inputScaling, c.scaling) << c.name;
        if (!hadKey) {
            // The default it steers with is the one written, so the next run steers alike.
            EXPECT_FLOAT_EQ(w.store().getFloat(keys::InputScaling), ShipMovement::inputScaling) << c.name;
        }
        // Compares two truth values, so this also requires silence in the cases whose name does
        // not begin with damaged.
        EXPECT_EQ(log.contains("InputScaling"), std::string(c.name).find("damaged") == 0) << c.name;

        w.input().fingerDown(0, px({0, 0}));
        w.frame(kFrame);
        w.input().fingerMove(0, px({1, 0}));
        w.frame(kFrame);
        EXPECT_NEAR(s.position().x, c.stepX, 1e-4f) << c.name;
        // The target is not held back by the speed limit, so it tells apart the scalings that
        // produce the same step.
        EXPECT_NEAR(m.shipCurrent.x, 1 * c.scaling, 1e-4f) << c.name;
    }
}

// One frame must bring the manager's start value into both the shared scale and the engine's. The
// ship's step then shrinks with it, and at 0 the ship stays put even under a moving finger.
TEST_F(ShipTest, TimeManagerCarriesTheSharedScaleToTheEngineAndTheShipFollowsIt) {
    for (float scale : {0.0f, 0.7f, 1.0f}) {
        resetSharedState();
        World w;
        addCamera(w);
        w.createObject("Time").addComponent<TimeManager>().startTime = scale;
        Object& s = w.createObject("Ship");
        s.setPosition({0, -3, 0});
        s.addComponent<ShipMovement>();
        w.frame(kFrame);
        EXPECT_FLOAT_EQ(TimeManager::timeScale, scale);
        EXPECT_FLOAT_EQ(w.timeScale(), scale);

        w.input().fingerDown(0, px({0, 0}));
        w.frame(kFrame);
        w.input().fingerMove(0, px({2, 0}));
        w.frame(kFrame);
        // The target is 2 * 2 = 4 units away, so the frame's limit decides: 0.5 at full scale,
        // 0.35 at 0.7.
        EXPECT_NEAR(s.position().x, 0.5f * scale, 1e-4f) << "time scale " << scale;
    }
}

TEST_F(ShipTest, TimeManagerTurnsASavedPauseScaleOfZeroIntoOne) {
    world.createObject("Time").addComponent<TimeManager>();
    world.frame(kFrame);
    struct Case {
        float saved, after;
    };
    for (Case c : {Case{0.0f, 1.0f}, Case{0.7f, 0.7f}, Case{1.5f, 1.5f}}) {
        // A saved scale of zero would leave time stopped if it were restored later, so it is
        // replaced by one. Other values, even above one, pass through unchanged.
        TimeManager::prevSavedPauseTime = c.saved;
        TimeManager::request(TimeManager::Ask::Hurt, 0.5f);
        world.frame(kFrame);
        EXPECT_FLOAT_EQ(TimeManager::prevSavedPauseTime, c.after);
        EXPECT_FLOAT_EQ(world.timeScale(), 0.5f);
    }
}

// On screen a key moves the object by speed times frame time. Off screen it is put on the opposite
// edge, with depth set to 0, and keys have no effect in that frame: the corner case lands on -8
// exactly, not on -7.9.
TEST_F(ShipTest, KeyboardMovesOnScreenAndWrapsOffScreenToTheOppositeEdge) {
    struct Case {
        Vec3 from;
        const char* key;
        Vec3 to;
    };
    const Case cases[] = {
        {{0, 0, 0}, "right", {0.1f, 0, 0}},
        {{1, 1, 0}, "down", {1, 0.9f, 0}},
        {{-5, 2, 3}, nullptr, {4.5f, 2, 0}},    // off the left: to the right edge
        {{1, -9, 0}, nullptr, {1, 8, 0}},       // off the bottom: to the top
        {{5, 9, 0}, "up", {-4.5f, -8, 0}},      // off a corner: both wrap, keys ignored
    };
    // The cases share one world, so each releases its key and destroys its object before the next
    // begins.
    for (const Case& c : cases) {
        Object& o = world.createObject("Desk");
        o.setPosition(c.from);
        o.addComponent<DesktopMovement>().speed = 6;  // 0.1 a frame
        if (c.key) world.input().setKey(c.key, true);
        world.frame(kFrame);
        if (c.key) world.input().setKey(c.key, false);
        const Vec3 p = o.position();
        EXPECT_NEAR(p.x, c.to.x, 1e-4f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(p.y, c.to.y, 1e-4f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(p.z, c.to.z, 1e-4f) << c.from.x << "," << c.from.y;
        world.destroy(o);
    }
}

TEST_F(ShipTest, HugShipStaysOnTheShip) {
    Object& s = world.createObject("Ship");
    // The follower is given no reference to the ship; the tag is set before the first frame so
    // that it can be found.
    s.setTag("Player");
    Object& ring = world.createObject("Ring");
    ring.addComponent<HugShip>();
    world.frame(kFrame);
    s.setPosition({1.5f, -2, 0.25f});
    world.frame(kFrame);
    // An exact comparison, depth included: the ring takes over the position within one frame and
    // does not ease towards it.
    EXPECT_EQ(ring.position(), (Vec3{1.5f, -2, 0.25f}));
}

// By default the event fires once, on entering. With continuous interaction it fires on every
// physics step inside, three here. A differently tagged object does not fire it at all.
TEST_F(ShipTest, InteractionRelaysThreeDimensionalContactsWithTheTaggedObject) {
    struct Case {
        const char* tag;
        bool continuous;
        int calls;  // over three physics steps inside
    };
    for (Case c : {Case{"Player", false, 1}, Case{"Player", true, 3}, Case{"Enemy", true, 0}}) {
        resetSharedState();
        World w;
        // Colliders take their contact class when they come on: flag them while switched off.
        Object& relay = w.createObject("Gate");
        relay.setActive(false);
        relay.addComponent<CircleCollider>().is3D = true;
        auto& pi = relay.addComponent<PlayerInteraction>();
        pi.continuousInteraction = c.continuous;
        int calls = 0;
        pi.playerInteractionEvent.addListener([&calls] { ++calls; });
        Object& other = w.createObject("Other");
        other.setActive(false);
        other.setTag(c.tag);
        // Only 0.2 units from the relay, so the two circles overlap from the first step without
        // anything having to move.
        other.setPosition({0.2f, 0, 0});
        other.addComponent<CircleCollider>().is3D = true;
        relay.setActive(true);
        other.setActive(true);
        // A frame of 0.02 seconds is one physics step, which makes the count of calls exact.
        w.frames(3, 0.02);
        EXPECT_EQ(calls, c.calls) << c.tag << (c.continuous ? " continuous" : "");
    }
}
