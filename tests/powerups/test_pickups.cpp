// Pickups and diamonds: blinking out, collection, the magnet pull, the spin, and the
// flying diamond that counts for the run however it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/diamond_collect.h"
#include "powerups/diamond_icon_rotate.h"
#include "powerups/diamond_idle.h"
#include "powerups/magnet.h"
#include "powerups/move_top_right.h"
#include "powerups/power_up_collect.h"
#include "powerups/power_up_manager.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "run/player_shooting.h"
#include "run/stats.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 64;
const Color kRed{1, 0, 0, 1};

// Tests call onTriggerEnter by hand instead of moving objects into contact, so collection happens
// at a chosen moment and can be repeated within one frame.
class Pickups : public ::testing::Test {
protected:
    World world;
    Object* ship = nullptr;
    CircleCollider* shipCollider = nullptr;
    // A collider without the Player tag, used to show that touching something other than the ship
    // collects nothing.
    CircleCollider* rock = nullptr;

    void SetUp() override {
        resetSharedState();
        BackgroundManager::BGColor = Color::white();  // light: contrast colour black
        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        shipCollider = &ship->addComponent<CircleCollider>();
        rock = &world.createObject("Rock").addComponent<CircleCollider>();
        world.createObject(names::GameManager).addComponent<PowerUpManager>();
    }
    // Stands at (5, 5), away from the ship, and has no AudioSource, so nothing delays its removal
    // once it is collected.
    PowerUpCollect& pickup(const std::string& name = "+ Bullet") {
        Object& o = world.createObject("Pickup");
        o.setPosition({5, 5, 0});
        auto& sprite = o.addComponent<SpriteRenderer>();
        sprite.sprite = {"bullet"};
        sprite.color = kRed;
        o.addComponent<CircleCollider>();
        auto& p = o.addComponent<PowerUpCollect>();
        p.powerUpName = name;
        p.invert = {"bullet_dark"};
        return p;
    }
    // A diamond root with its collectable child, and the flying diamond it sends.
    DiamondCollect& diamond() {
        // The speed of 4 sets the flight time that the collection test counts in frames.
        Object& flying = world.createTemplate("FlyingDiamond");
        flying.addComponent<SpriteRenderer>();
        flying.addComponent<MoveTopRight>().speed = 4;
        // DiamondCollect sits on the child, so removing the whole diamond means destroying its
        // parent; the tests hold a handle to that root.
        Object& root = world.createObject("Diamond");
        root.setPosition({1, 1, 0});
        Object& child = world.createObject("Collect", &root);
        child.addComponent<CircleCollider>();
        child.addComponent<MeshRenderer>();
        child.addComponent<AudioSource>();
        auto& d = child.addComponent<DiamondCollect>();
        // Despite its name, scoreText holds the template of the diamond that flies to the icon.
        d.scoreText = &flying;
        d.lifeTimer = 6;
        return d;
    }
};

}  // namespace

// With 8 s of life the blinking starts at 4.5 s, frame 288. The checks fall at 4 s, at 4.625 s
// just inside the window, at 7.875 s and at 8.375 s.
TEST_F(Pickups, APickupLeftAloneBlinksForItsLast3Point5SecondsAndGoesAt8) {
    PowerUpCollect& p = pickup();
    Handle<Object> h(&p.object());
    // This pointer is valid only while the pickup lives; its last use is at 4.625 s, well before
    // the end.
    SpriteRenderer* sprite = p.getComponent<SpriteRenderer>();
    world.frames(4 * 64, kFrame);
    EXPECT_EQ(sprite->color, kRed) << "no blinking before the last 3.5 s";
    world.frames(40, kFrame);  // into the blink window
    EXPECT_NE(sprite->color, kRed);
    world.frames(3 * 64 + 16, kFrame);  // 7.9 s
    EXPECT_TRUE(h);
    world.frames(32, kFrame);  // 8.4 s
    EXPECT_FALSE(h);
}

TEST_F(Pickups, CollectingHandsThePowerUpOverOnceAndCountsIt) {
    PowerUpCollect& p = pickup("+ Bullet");
    world.frame(kFrame);
    p.onTriggerEnter(*rock);
    EXPECT_EQ(Stats::score, 0) << "only the ship collects";

    p.onTriggerEnter(*shipCollider);
    // A second touch in the same frame, before the object is gone, must change nothing: the score
    // would otherwise be 2 and the bullet count could rise twice.
    p.onTriggerEnter(*shipCollider);
    EXPECT_EQ(Stats::score, 1);
    EXPECT_EQ(Stats::powerUpsCollected, 1);
    EXPECT_EQ(PlayerShooting::numberOfBullets, 1);
    EXPECT_EQ(world.store().getInt(keys::bulletcollected), 1) << "taken in play";
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["+ Bullet"], 1);
    EXPECT_EQ(p.getComponent<SpriteRenderer>(), nullptr) << "unseen at once";
    EXPECT_EQ(p.getComponent<CircleCollider>(), nullptr) << "untouchable at once";
    Handle<Object> h(&p.object());
    world.frame(kFrame);
    EXPECT_FALSE(h) << "no sound to wait for";
}

TEST_F(Pickups, WithoutAManagerThePickupStillScoresAndSaysWhy) {
    // An inactive manager is not found, so the pickup takes the same path as in a scene that has
    // none.
    world.find(names::GameManager)->setActive(false);
    LogCapture log;
    PowerUpCollect& p = pickup("Shield");
    p.onTriggerEnter(*shipCollider);
    EXPECT_EQ(Stats::powerUpsCollected, 1);
    EXPECT_EQ(log.count("no power-up manager; 'Shield' had no effect"), 1);
}

TEST_F(Pickups, APickupShowsItsInvertSpriteOnADarkBackground) {
    PowerUpCollect& p = pickup();
    world.frame(kFrame);
    EXPECT_EQ(p.getComponent<SpriteRenderer>()->sprite.name, "bullet");
    // Changed while the pickup is alive, which shows that the background is checked again after
    // the first frame and not just at the start.
    BackgroundManager::BGColor = Color::black();
    world.frame(kFrame);
    EXPECT_EQ(p.getComponent<SpriteRenderer>()->sprite.name, "bullet_dark");
}

TEST_F(Pickups, ADiamondPaysAtOnceAndCountsForTheRunWhenItsFlightEnds) {
    // Starting from 7 shows that the diamond adds to the stored currency instead of replacing it.
    world.store().setInt(keys::currency, 7);
    DiamondIconRotate& icon = world.createObject("Icon").addComponent<DiamondIconRotate>();
    icon.object().setPosition({3, 3, 0});  // 2.83 units from the diamond: 45.3 frames
    // DiamondIconRotate takes its object's position when it is added, and here the object was
    // moved after that, so the static target is written by hand.
    DiamondIconRotate::position = {3, 3};
    DiamondCollect& d = diamond();
    Handle<Object> root(d.object().parent());
    world.frame(kFrame);
    d.onTriggerEnter(*shipCollider);
    d.onTriggerEnter(*shipCollider);
    EXPECT_EQ(Stats::score, 1);
    EXPECT_EQ(world.store().getInt(keys::currency), 8);
    EXPECT_EQ(Stats::diamondsCollected, 0);
    // The mesh and collider are checked after a frame, while the score and currency above are
    // already paid without one.
    world.frame(kFrame);
    EXPECT_EQ(d.getComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(d.getComponent<CircleCollider>(), nullptr);

    // The flight takes 2.83 / 4 = 0.707 s, or 45.3 frames. This makes 45 frames since the touch,
    // so the diamond is just short of the icon; two more carry it there.
    world.frames(44, kFrame);
    EXPECT_EQ(Stats::diamondsCollected, 0);
    world.frames(2, kFrame);
    EXPECT_EQ(Stats::diamondsCollected, 1);
    world.frames(64, kFrame);
    EXPECT_FALSE(root) << "the diamond goes a second after its sound";
}

TEST_F(Pickups, ADiamondStillFlyingWhenTheSceneEndsStillCounts) {
    world.registerScene("next", [](World&) {});
    MoveTopRight::MoveLocation = {0, 0};
    // The target is about 99 units away, so three frames do not finish the flight and the later
    // count must come from the scene change.
    DiamondIconRotate::position = {0, 100};
    world.instantiate(world.createTemplate("Flying"), Vec3{1, 1, 0}).addComponent<MoveTopRight>();
    world.frames(3, kFrame);
    EXPECT_EQ(Stats::diamondsCollected, 0);
    world.loadScene("next");
    // The scene switch is carried out within this frame; the flying diamond is torn down with the
    // old scene and counts itself then.
    world.frame(kFrame);
    EXPECT_EQ(Stats::diamondsCollected, 1);
}

TEST_F(Pickups, AnUncollectedDiamondBlinksOutAndTakesItsRoot) {
    DiamondCollect& d = diamond();
    Handle<Object> root(d.object().parent());
    MeshRenderer* mesh = d.getComponent<MeshRenderer>();
    world.frame(kFrame);
    ASSERT_TRUE(root);
    ASSERT_EQ(mesh, root->child(0)->getComponent<MeshRenderer>());
    EXPECT_EQ(mesh->materialColor, Color::black()) << "the contrast colour";
    world.frames(2 * 64 + 32, kFrame);  // 3.5 s left
    bool wentOff = false;
    // Stops at the first frame with the mesh off, so the test does not depend on the length of a
    // blink. At least 2.4 s of life remain throughout, which keeps the mesh pointer valid.
    for (int i = 0; i < 64 && !wentOff; ++i) {
        world.frame(kFrame);
        wentOff = !mesh->enabled();
    }
    EXPECT_TRUE(wentOff) << "it blinks in its last 4 s";
    // Four seconds are more than the 3.5 s of life left when the loop began, however early it
    // stopped.
    world.frames(4 * 64, kFrame);
    EXPECT_FALSE(root);
}

TEST(Magnet, PullsByInverseSquareWithoutOvershooting) {
    struct Case {
        Vec2 from;
        float pull, dt;
        Vec2 expected;
    };
    // The speed is pull / distance squared, and the step is capped at the distance left. In the
    // third case 1.2 / 1 * 0.5 = 0.6, leaving -0.4. In the fourth 2.8 / 0.0001 = 28000 a second,
    // or 560 units in 0.02 s, cut to 0.01. The last would divide by zero without a guard, and
    // EXPECT_NEAR fails on the NaN that follows.
    const Case cases[] = {
        {{2, 0}, 1.2f, 1, {1.7f, 0}},    // 0.3 units a second at 2
        {{0, 1}, 1.2f, 1, {0, 0}},       // 1.2 at 1: it would pass the ship; it stops on it
        {{0, -1}, 1.2f, 0.5f, {0, -0.4f}},
        {{0.01f, 0}, 2.8f, 0.02f, {0, 0}},
        {{0, 0}, 1.2f, 0.02f, {0, 0}},   // already there
    };
    for (const Case& c : cases) {
        const Vec2 p = Magnet::pulled(c.from, {0, 0}, c.pull, c.dt);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.from.x << "," << c.from.y;
    }
}

TEST_F(Pickups, AMagnetStaysPutWithoutPullOrWithoutAShip) {
    Object& o = world.createObject("Diamond");
    // Starts off the plane at z = 1, so the checks can tell an untouched object from a pulled one,
    // which ends at z = 0.
    o.setPosition({2, 0, 1});
    o.addComponent<Magnet>();
    world.frames(16, kFrame);
    EXPECT_EQ(o.position(), (Vec3{2, 0, 1})) << "no magnet taken yet";

    Magnet::staticPull = 1.2f;
    // The magnet moves in physics steps, and how many fall into 16 frames depends on time already
    // accumulated, so the number is read from the clock and the same steps are replayed on the
    // expected value.
    const long long stepsBefore = world.time().physicsStepCount;
    world.frames(16, kFrame);
    Vec2 expected{2, 0};
    for (long long i = stepsBefore; i < world.time().physicsStepCount; ++i)
        expected = Magnet::pulled(expected, {0, 0}, 1.2f, Time::kPhysicsStep);
    // At 2 units the pull is 0.3 a second, about 0.075 in a quarter of a second, so x ends near
    // 1.925. Without this bound, a run with no physics steps would also match.
    EXPECT_LT(expected.x, 1.93f);
    EXPECT_NEAR(o.position().x, expected.x, 1e-5f);
    EXPECT_EQ(o.position().z, 0) << "pulled onto the plane";

    world.destroy(*ship);
    world.frame(kFrame);
    // Sampled one frame after the ship is destroyed, so a last pull during that frame does not
    // count against the magnet.
    const Vec3 at = o.position();
    world.frames(16, kFrame);
    EXPECT_EQ(o.position(), at);
}

TEST_F(Pickups, DiamondsSpinPerFrameWithTheTimeScale) {
    Object& o = world.createObject("Diamond");
    auto& spin = o.addComponent<DiamondIdle>();
    spin.randZ = false;
    spin.ZrotationSpeed = 2;
    world.frames(10, kFrame);
    // The spin is 2 degrees a frame whatever the frame's length, so ten frames give 20. At time
    // scale 0.5 the next ten add 10, and at 0 they add nothing.
    EXPECT_NEAR(o.eulerAngles().z, 20, 1e-3f);
    world.setTimeScale(0.5f);
    world.frames(10, kFrame);
    EXPECT_NEAR(o.eulerAngles().z, 30, 1e-3f);
    world.setTimeScale(0);
    world.frames(10, kFrame);
    EXPECT_NEAR(o.eulerAngles().z, 30, 1e-3f);
}

TEST_F(Pickups, TheFlyingDiamondPlaysTheIconsCollectedAnimation) {
    AnimatorController c;
    c.name = "icon";
    c.states.push_back({"Idle", "", 1});
    c.parameters.push_back({"Collected", ParamKind::Trigger, 0});
    animationLibrary(world).addController(c);
    Object& iconObject = world.createObject("Icon");
    iconObject.setPosition({3, 4, 0});
    iconObject.addComponent<Animator>().controller = "icon";
    iconObject.addComponent<DiamondIconRotate>();
    // No frame has run yet: the position is taken as the component is added, so the object has to
    // be placed first. MoveTopRight picks it up the same way below.
    EXPECT_EQ(DiamondIconRotate::position, (Vec2{3, 4}));

    Object& flying = world.createObject("Flying");
    // 1000 / 64 is 15.6 units a frame, more than the 5 units to the icon, so the flight ends at
    // once.
    flying.addComponent<MoveTopRight>().speed = 1000;
    EXPECT_EQ(MoveTopRight::MoveLocation, (Vec2{3, 4}));
    world.frames(2, kFrame);
    EXPECT_EQ(Stats::diamondsCollected, 1);
    // The controller above defines no transition that could use up the trigger, so it still reads
    // as set.
    EXPECT_TRUE(iconObject.getComponent<Animator>()->getBool("Collected"));
}
