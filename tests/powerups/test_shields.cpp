// Ship rings (stacking, breaking from the outside in, lasers), the drone ring's rhythm and
// the bullet-clearing wave.
#include <gtest/gtest.h>

#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/bullet_clear.h"
#include "powerups/drone_shield.h"
#include "powerups/drone_shield_activator.h"
#include "powerups/shield.h"
#include "run/player_shooting.h"
#include "run/tags.h"
#include "run/time_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 64;  // exact in binary, so phase lengths come out whole

// A new rig is built for every test. The reset runs in its constructor before any ring exists, so
// the static ring count, time scale and drone bonus don't carry over from the test before.
struct ShieldRig {
    World world;
    Object* ship = nullptr;
    Object* ringTemplate = nullptr;
    Object* bulletTemplate = nullptr;

    ShieldRig() {
        resetSharedState();
        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        ringTemplate = &world.createTemplate("PlayerShield");
        ringTemplate->setTag(tags::Shield);
        // The ring's scale multiplies this radius: scales 1, 1.25 and 1.5 put the rings at 0.5,
        // 0.625 and 0.75 from the ship. The travel times in the tests below follow from these
        // distances.
        ringTemplate->addComponent<CircleCollider>().radius = 0.5f;
        ringTemplate->addComponent<Shield>();
        bulletTemplate = &world.createTemplate("EnemyBullet");
        bulletTemplate->setTag(tags::EnemyBullets);
        bulletTemplate->addComponent<CircleCollider>().radius = 0.02f;
        bulletTemplate->addComponent<Rigidbody>();
    }
    // As the power-up manager does it: at the ship, as its child.
    Shield& addRing() {
        Object& ring = world.instantiate(*ringTemplate, ship->position(), Quat::identity(), ship);
        // The frame lets the new ring settle its size and be counted before the caller measures it
        // or adds the next one.
        world.frame(kFrame);
        return *ring.getComponent<Shield>();
    }
    Object& fireDown(const char* name, float fromY) {
        Object& b = world.instantiate(*bulletTemplate, Vec3{0, fromY, 0}, Quat::identity());
        // Plain bullets and laser shots come from the same template and tag here. The name alone
        // sets them apart, so the strings passed in matter.
        b.name = name;
        b.getComponent<Rigidbody>()->velocity = {0, -3};
        return b;
    }
    // A ring loses its collider when it starts to break, so a missing one marks a ring that can no
    // longer be hit.
    static bool hasCollider(const Shield& s) { return s.getComponent<CircleCollider>() != nullptr; }
};

// Protected inheritance lets the test bodies, which are subclasses of the fixture, use the rig's
// members directly.
class ShieldTest : public ::testing::Test, protected ShieldRig {};

}  // namespace

TEST_F(ShieldTest, RingsStackOutwardsAndBulletsBreakThemFromTheOutsideIn) {
    // Handles are used because broken rings are destroyed during the test; a handle then reads as
    // false where a plain pointer would dangle.
    std::vector<Handle<Shield>> rings;
    for (int i = 0; i < 3; ++i) rings.emplace_back(&addRing());
    ASSERT_EQ(Shield::numShields, 3);
    EXPECT_FLOAT_EQ(rings[0]->object().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(rings[1]->object().localScale().x, 1.25f);
    EXPECT_FLOAT_EQ(rings[2]->object().localScale().x, 1.5f);
    EXPECT_EQ(Shield::FindBiggestShield(), &rings[2]->object());

    Handle<Object> first = &fireDown("EnemyBullet(Clone)", 2);
    world.frames(70, kFrame);  // about 0.45 s to the outer ring, then its 0.5 s break
    EXPECT_FALSE(first) << "the ring swallows a plain bullet";
    EXPECT_EQ(Shield::numShields, 2);
    EXPECT_FALSE(rings[2]) << "the 1.5 ring broke and was gone 0.5 s later";
    EXPECT_TRUE(rings[1] && hasCollider(*rings[1]));

    fireDown("EnemyBullet(Clone)", 2);
    // The second bullet has further to go, to the ring at 0.625: about 1.36 units at speed 3 is
    // 0.45 s, plus the 0.5 s break. The 70 frames last 1.09 s and cover both.
    world.frames(70, kFrame);
    EXPECT_EQ(Shield::numShields, 1);
    EXPECT_FALSE(rings[1]);
    EXPECT_TRUE(rings[0]);
}

TEST_F(ShieldTest, ALaserCrossingTwoRingsBreaksBothAndFliesOn) {
    Handle<Shield> inner = &addRing();
    Handle<Shield> outer = &addRing();
    Handle<Object> laser = &fireDown("EnemyLaserShot", 2);
    // In 0.53 s the shot falls about 1.6 units, from 2 to 0.4, just past the inner ring at 0.5.
    // The outer ring was hit at about 0.45 s, so its 0.5 s break is still running.
    world.frames(34, kFrame);  // about 0.53 s: through both rings, neither gone yet
    EXPECT_TRUE(laser) << "a laser shot is not stopped";
    EXPECT_EQ(Shield::numShields, 0);
    // This must be fatal, since the next lines look through both handles.
    ASSERT_TRUE(inner && outer);
    EXPECT_TRUE(inner->breaking() && outer->breaking());
    EXPECT_FALSE(hasCollider(*inner) || hasCollider(*outer));
    world.frames(40, kFrame);
    EXPECT_FALSE(inner || outer);
}

TEST_F(ShieldTest, ReachingAnInnerRingCostsTheOutermostAndKeepsTheStackInShape) {
    Handle<Shield> inner = &addRing();
    Handle<Shield> outer = &addRing();
    // The call is made on the inner ring, but the loss is passed to the biggest one, so no gap
    // opens inside the stack.
    inner->DropShield();  // e.g. an enemy that slipped past the outer ring
    EXPECT_EQ(Shield::numShields, 1);
    world.frames(40, kFrame);
    EXPECT_FALSE(outer) << "the outermost ring is the one lost";
    ASSERT_TRUE(inner);
    EXPECT_TRUE(hasCollider(*inner) && !inner->breaking()) << "the inner ring stays whole";
    EXPECT_FLOAT_EQ(addRing().object().localScale().x, 1.25f) << "the next ring fits outside it";
}

TEST_F(ShieldTest, ALostRingIsCountedOffOnceAndANewOneTakesTheBreakingSize) {
    addRing();
    Handle<Shield> outer = &addRing();
    outer->DropShield();
    // The second call must not lower the count again: two rings less one leaves 1, not 0.
    outer->DropShield();  // touched again in its last 0.5 s
    EXPECT_EQ(Shield::numShields, 1);
    // One whole ring remains at scale 1, so the next is 1.25, even though a breaking ring of that
    // size is still there.
    EXPECT_FLOAT_EQ(addRing().object().localScale().x, 1.25f) << "made while the outer one breaks";
    EXPECT_EQ(Shield::numShields, 2);
}

TEST_F(ShieldTest, CountNeverGoesBelowZeroAndNoRingMeansZero) {
    // A count with no rings behind it is put right by the search, which returns null and sets the
    // count to 0.
    Shield::numShields = 4;
    EXPECT_EQ(Shield::FindBiggestShield(), nullptr);
    EXPECT_EQ(Shield::numShields, 0);
    Shield& only = addRing();
    // The opposite mismatch: a ring exists but the count is already 0, and dropping it must not
    // give -1.
    Shield::numShields = 0;
    only.DropShield();
    EXPECT_EQ(Shield::numShields, 0);
}

TEST_F(ShieldTest, DroneRingRhythmFollowsTheDroneBonusAndABrokenRingWaitsForTheNextPhase) {
    Object& ringTpl = world.createTemplate("DroneShield");
    ringTpl.setTag(tags::DroneShield);
    ringTpl.addComponent<CircleCollider>().radius = 0.3f;
    ringTpl.addComponent<DroneShield>();
    Object& drone = world.createObject("ShieldDrone(Clone)");
    auto& activator = drone.addComponent<DroneShieldActivator>();
    activator.timeActive = 3;
    activator.timeInactive = 2;
    activator.droneShield = &ringTpl;
    // With timeActive 3 and this bonus the on-phase lasts 4 s, or 256 frames of 1/64 s. The 2 s
    // off-phase is not changed by it and stays at 128.
    PlayerShooting::droneFireRateIncrease = 1.0f;  // two "Drones Faster Fire"

    auto ringUp = [&] {
        Object* c = drone.childCount() ? drone.child(0) : nullptr;
        // A dropped ring can still hang on the drone while it breaks, so having a child isn't
        // enough to count as up.
        return c && !c->getComponent<DroneShield>()->dropped();
    };
    // Lengths of the on and off runs over 13 s.
    std::vector<int> runs;
    bool last = false;
    int length = 0;
    for (int f = 0; f < 13 * 64; ++f) {
        world.frame(kFrame);
        // A run is stored when the state flips, and the length test keeps out an empty first run.
        // runs[0] is the single off frame at the start, and the unfinished run at the end is never
        // stored.
        if (ringUp() != last && length) {
            runs.push_back(length);
            length = 0;
        }
        last = ringUp();
        ++length;
    }
    // Off for the first frame, then on 4 s, off 2 s, repeating.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[1], 256);
    EXPECT_EQ(runs[2], 128);
    EXPECT_EQ(runs[3], 256);

    // At the start of the next on-phase, break its ring early: nothing until the phase after.
    while (ringUp()) world.frame(kFrame);
    while (!ringUp()) world.frame(kFrame);
    // The ring came up in the last frame waited for, so the drop falls 10 frames into the
    // on-phase. 246 frames of that phase and the 128 off frames remain, which makes 374.
    world.frames(10, kFrame);
    drone.child(0)->getComponent<DroneShield>()->DropShield();
    int framesWithout = 0;
    // The cap ends the loop if the ring never returns, and the count check below then fails.
    while (!ringUp() && framesWithout < 1000) {
        world.frame(kFrame);
        ++framesWithout;
    }
    EXPECT_EQ(framesWithout, 256 + 128 - 10);
}

TEST_F(ShieldTest, WaveGrowsWithTheSharedTimeScaleAndErasesBulletsForItsTime) {
    // The ship stands away from the origin where the wave is created, so the position check shows
    // that the wave moved to it.
    ship->setPosition({2, -1, 0});
    Object& waveTpl = world.createTemplate("BulletClear");
    waveTpl.addComponent<CircleCollider>().radius = 0.1f;
    waveTpl.addComponent<BulletClear>();
    Handle<Object> wave = &world.instantiate(waveTpl, Vec3{0, 0, 0}, Quat::identity());
    auto radius = [&] { return wave->getComponent<CircleCollider>()->radius; };

    TimeManager::timeScale = 0.5f;  // the engine's own scale stays 1
    world.frames(10, 0.02);         // one physics step a frame
    EXPECT_EQ(wave->position(), (Vec3{2, -1, 0})) << "released where the ship is";
    EXPECT_NEAR(radius(), 0.1f + 10 * 0.03f * 0.5f, 1e-4f);

    // Growth stops but the wave's lifetime keeps counting: these 10 frames are part of the 1.54 s
    // reached further down.
    TimeManager::timeScale = 0;
    world.frames(10, 0.02);
    EXPECT_NEAR(radius(), 0.25f, 1e-4f) << "no growth while the shared scale is 0";

    TimeManager::timeScale = 1;
    // The shot is placed 0.1 from the wave's centre, well inside its radius of 0.25, and has no
    // speed, so only the wave can remove it.
    Handle<Object> laser = &world.instantiate(*bulletTemplate, Vec3{2.1f, -1, 0}, Quat::identity());
    laser->name = "EnemyLaserShot";
    world.frames(2, 0.02);
    EXPECT_FALSE(laser) << "the wave erases laser shots too";

    world.frames(55, 0.02);
    // Growing on unchecked would give 0.25 + 57 * 0.03 = 1.96, so the limit must have acted. The
    // tolerance allows for one step of 0.03 past it.
    EXPECT_NEAR(radius(), 1.75f, 0.031f) << "stops at its maximum";
    EXPECT_TRUE(wave) << "still there after 1.54 s";
    world.frames(4, 0.02);
    EXPECT_FALSE(wave) << "gone after 1.6 s";
}
