// Enemy movement: darters' aim and dart rhythm, snakes' sweeps, chases and lost sight,
// fighters' arrival with their guns, snake segments holding their distance, facing the ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemies/enemy_dart_towards_player.h"
#include "enemies/enemy_dartand_follow.h"
#include "enemies/enemy_follow_player.h"
#include "enemy_test_rig.h"
#include "enemies/fighter_movement.h"
#include "enemies/follow_other_child.h"
#include "enemies/point_towards_player.h"

using namespace engine;
using namespace vorsilt;
using vorsilt::testing::EnemyRig;

namespace {

// Phases seen frame by frame: runs of frames at one speed (units per second, rounded).
struct Run {
    // Rounded to a whole number so that float noise in the positions does not split one phase into
    // several runs; a speed below 0.5 counts as standing still.
    int speed;
    // start is the clock after the run's first frame, so length has to add that frame back.
    double start, length;
};

// Steps the rig one frame at a time and groups neighbouring frames of equal speed. everyFrame runs
// after the frame and before the enemy is measured, so a test can move the ship there and the
// enemy reacts from the next frame on.
template <class Step>
std::vector<Run> phases(EnemyRig& rig, Object& enemy, double seconds, Step&& everyFrame) {
    std::vector<Run> runs;
    Vec3 last = enemy.position();
    const double end = rig.now() + seconds;
    // The small slack keeps summed frame times that fall just short of end from adding one more
    // frame.
    while (rig.now() < end - 1e-9) {
        rig.frames(1);
        everyFrame();
        const int speed = static_cast<int>(std::lround(distance(enemy.position(), last) / vorsilt::testing::kFrame));
        last = enemy.position();
        if (runs.empty() || runs.back().speed != speed) runs.push_back({speed, rig.now(), 0});
        // A run of 60 frames spans 59 frame steps from its start, and the added frame makes it the
        // full 1 s; a run of one frame gets one frame's length, not 0.
        runs.back().length = rig.now() - runs.back().start + vorsilt::testing::kFrame;
    }
    return runs;
}

struct DarterRig : EnemyRig {
    Object* root = nullptr;
    Object* body = nullptr;
    Object& shadowTemplate = world.createTemplate("Shadow");

    // Builds a darter of type T under a scaled parent while that parent is dormant, and activates
    // it last, so that the component starts with its speed, wait and shadow template already set.
    // The body has no position of its own and so starts at the parent's, (0, 5).
    template <class T>
    T& make(float speed, float timeBetweenMovements) {
        shadowTemplate.addComponent<SpriteRenderer>();
        root = &dormant("Darters", {0, 5, 0});
        root->setLocalScale({2, 2, 1});  // the formation's scale, which the shadow copies
        body = &world.createObject("Darter", root);
        body->addComponent<CircleCollider>().radius = 0.3f;
        // The child the collider test looks up by name on the body to see whether the shield went.
        world.createObject("enemyshield", body);
        auto& d = body->addComponent<T>();
        d.speed = speed;
        d.timeBetweenMovements = timeBetweenMovements;
        d.objectShadow = &shadowTemplate;
        root->setActive(true);
        return d;
    }
    // Gives the first live copy of the template, or null when there is none, so tests can use it
    // both for presence and for absence.
    Object* shadow() {
        auto v = copiesOf("Shadow(Clone)");
        return v.empty() ? nullptr : v.front();
    }
};

}  // namespace

TEST(DarterMovementTest, AimsForASecondThenDartsForASecondPlusTheWaitAtThePointAimedLast) {
    DarterRig rig;
    rig.make<EnemyDartTowardsPlayer>(1, 0.5f);
    bool moved = false;
    auto runs = phases(rig, *rig.body, 5.0, [&] {
        // Half a second is the middle of the first aim, and the flag makes the move happen once.
        // The ship is then about 10.4 units away, while a dart of 1.5 s at speed 1 covers 1.5, so
        // no dart is cut short by arriving.
        if (!moved && rig.now() > 0.5) {
            rig.ship->setPosition({3, -5, 0});  // the aim follows the ship to the end of the phase
            moved = true;
        }
    });
    // The 5 s hold two full cycles of 1 + 1.5 s, hence four runs; the assert stops the test before
    // the indexing below.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0].speed, 0);
    EXPECT_NEAR(runs[0].length, 1.0, 0.05);  // aim
    EXPECT_EQ(runs[1].speed, 1);
    EXPECT_NEAR(runs[1].length, 1.5, 0.05);  // dart: 1 s + timeBetweenMovements
    EXPECT_EQ(runs[2].speed, 0);
    EXPECT_NEAR(runs[2].length, 1.0, 0.05);  // aim again

    Object* shadow = rig.shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->localScale(), (Vec3{2, 2, 1}));
    auto& darter = *rig.body->getComponent<EnemyDartTowardsPlayer>();
    // make never sets player, so the component has to have found the ship itself.
    EXPECT_EQ(darter.player.get(), rig.ship);
}

TEST(DarterMovementTest, ShadowMarksTheAimedPointAndTheDarterStopsThere) {
    DarterRig rig;
    rig.make<EnemyDartTowardsPlayer>(100, 0.5f);  // fast enough to arrive early
    // The dart starts at 1 s and needs 0.1 s for the 10 units from y 5 to y -5, so at 1.2 s the
    // darter has been waiting at the point for a while.
    rig.until(1.2);
    Object* shadow = rig.shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->position().x, 0, 1e-4);
    EXPECT_NEAR(shadow->position().y, -5, 1e-4);
    EXPECT_NEAR(rig.body->position().y, -5, 1e-4);
    rig.ship->setPosition({2, -2, 0});  // moved during the dart: not followed
    // The dart phase lasts until 2.5 s, so 2.4 s is still the same dart; a darter that tracked the
    // ship would have left y -5 for y -2.
    rig.until(2.4);
    EXPECT_NEAR(rig.body->position().y, -5, 1e-4);
    EXPECT_EQ(rig.body->position().z, 0);
}

TEST(DarterMovementTest, DartAndFollowDriftsAfterTheShipThenDarts) {
    DarterRig rig;
    auto& d = rig.make<EnemyDartandFollow>(1, 0.5f);
    // These two are set after make has activated the darter, which is early enough because no
    // frame has run yet.
    d.followSpeed = 2;
    d.stopTime = 0.5f;
    // Three seconds hold two cycles of 0.5 s drift and 1 s dart. Each cycle covers 1 + 1 units, 4
    // in total, so the darter never reaches the ship 10 units away.
    auto runs = phases(rig, *rig.body, 3.0, [] {});
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].speed, 2);  // following at followSpeed, straight at the ship
    EXPECT_NEAR(runs[0].length, 0.5, 0.05);  // stopTime
    EXPECT_EQ(runs[1].speed, 1);
    EXPECT_NEAR(runs[1].length, 1.0, 0.05);  // dart: stopTime + timeBetweenMovements
    EXPECT_EQ(runs[2].speed, 2);
    EXPECT_NEAR(rig.body->position().x, 0, 1e-4);
}

TEST(DarterMovementTest, LosingTheColliderRemovesTheShadowAndTheDartersShield) {
    // The two darter types differ here: both drop their shadow, but only the plain darter also
    // removes its shield child.
    struct Case {
        bool follow;
        bool shieldGoes;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        DarterRig rig;
        if (c.follow) rig.make<EnemyDartandFollow>(1, 0.5f);
        else rig.make<EnemyDartTowardsPlayer>(1, 0.5f);
        rig.frames(2);
        ASSERT_NE(rig.shadow(), nullptr);
        // Only the collider goes and the body stays alive, so what follows is the component's own
        // reaction and not the clean-up of a destroyed object.
        rig.world.destroy(*rig.body->getComponent<CircleCollider>());
        rig.frames(2);
        EXPECT_EQ(rig.shadow(), nullptr) << "follow " << c.follow;
        EXPECT_EQ(rig.body->findChild("enemyshield") == nullptr, c.shieldGoes) << "follow " << c.follow;
        const Vec3 p = rig.body->position();
        // By 3 s a working darter of either type would have moved, which makes an exactly
        // unchanged position proof that it idles.
        rig.until(3);
        EXPECT_EQ(rig.body->position(), p);  // idles until its health removes it
    }
}

TEST(DarterMovementTest, DestroyedDarterTakesItsShadowAlong) {
    DarterRig rig;
    rig.make<EnemyDartTowardsPlayer>(1, 0.5f);
    rig.frames(2);
    // The parent is destroyed, not the body, so the shadow must go even when the darter dies
    // through its formation root.
    rig.world.destroy(*rig.root);
    rig.frames(2);
    EXPECT_EQ(rig.shadow(), nullptr);
}

namespace {

struct SnakeRig : EnemyRig {
    Object* snake = nullptr;
    EnemyFollowPlayer* move = nullptr;
    // The gun starts switched off and the snake is activated last, so a gun seen on was switched
    // on by the movement. Equal numbers in cycle leave no spread, which fixes the cycle's length.
    SnakeRig(Vec3 at, Vec2 cycle, float timeTowards) {
        snake = &dormant("Snake", at);
        world.createObject("Shooter", snake).setActive(false);
        move = &snake->addComponent<EnemyFollowPlayer>();
        move->speed = 1;
        move->timeBetweenMovements = cycle;
        move->timeTowards = timeTowards;
        snake->setActive(true);
    }
    // Looked up anew on each call, so that it turns null once the movement has removed the gun.
    Object* gun() const { return snake->findChild("Shooter"); }
    bool gunOn() const { return gun() && gun()->activeSelf(); }
    // Signed x distance between two times. It moves the clock forward, so calls must go in rising
    // order of time.
    float xTravel(double from, double to) {
        until(from);
        const float x0 = snake->position().x;
        until(to);
        return snake->position().x - x0;
    }
};

}  // namespace

TEST(SnakeMovementTest, SweepsToOneSideThenChasesThenSweepsToTheOther) {
    // With a cycle of 4 s and 1.5 s of chase, the snake sweeps from 0 to 2.5 s, chases until 4 s
    // and sweeps again until 6.5 s. The sampled times keep clear of these switches.
    SnakeRig rig({0, 5, 0}, {4, 4}, 1.5f);
    const float firstSweep = rig.xTravel(0.1, 2.3);
    EXPECT_FALSE(rig.gunOn());
    // Rules out a snake that hardly moves, so that the sign of the product below means something;
    // which side comes first is left open.
    ASSERT_GT(std::abs(firstSweep), 0.5f);
    rig.until(2.6);
    EXPECT_TRUE(rig.gunOn());  // chasing from timer 1.5 down to 0
    EXPECT_EQ(rig.move->whereToLook, rig.ship->position());
    rig.until(3.9);
    EXPECT_TRUE(rig.gunOn());
    const float secondSweep = rig.xTravel(4.2, 6.3);
    EXPECT_FALSE(rig.gunOn());
    EXPECT_LT(firstSweep * secondSweep, 0) << "the next sweep goes to the other side";
    EXPECT_EQ(rig.snake->position().z, 0);
}

TEST(SnakeMovementTest, ShipAboveIsLostForGoodWithTheGun) {
    SnakeRig rig({2, 5, 0}, {4, 4}, 4);  // chasing from the start
    rig.until(0.5);
    EXPECT_TRUE(rig.gunOn());
    // After half a second at speed 1 the snake is at about y 4.51, so the ship is only about 0.01
    // below it.
    rig.ship->setPosition({2, 4.5f, 0});  // less than a unit below: out of sight
    const Vec3 before = rig.snake->position();
    rig.frames(1);
    const Vec3 after = rig.snake->position();
    EXPECT_LT(after.x, before.x);  // down towards the centre line
    EXPECT_LT(after.y, before.y);
    // The look point comes from the position before this frame's step, hence the comparison with
    // before and not after.
    EXPECT_FLOAT_EQ(rig.move->whereToLook.x, before.x);  // straight down from where it was
    EXPECT_FLOAT_EQ(rig.move->whereToLook.y, before.y - 10);
    rig.frames(1);
    // Null, not merely inactive: the gun is removed, which is why seeing the ship again cannot
    // bring it back.
    EXPECT_EQ(rig.gun(), nullptr);
    rig.ship->setPosition({0, -5, 0});  // below again: it chases, but never fires again
    rig.until(1.5);
    EXPECT_EQ(rig.move->whereToLook, rig.ship->position());
    EXPECT_EQ(rig.gun(), nullptr);
}

TEST(FighterMovementTest, DescendsToItsHeightThenSwitchesOnTheGunsItHas) {
    struct Case {
        std::vector<std::string> guns;
        std::vector<std::string> onAfterArrival;
    };
    const std::vector<Case> cases = {
        {{"ShooterR", "ShooterL", "Shooter"}, {"ShooterR", "ShooterL", "Shooter"}},
        {{"Shooter"}, {"Shooter"}},
        {{"ShooterL"}, {}},  // a left gun goes with a right one
        {{}, {}},            // no guns at all: nothing to switch, nothing breaks
    };
    for (const Case& c : cases) {
        EnemyRig rig;
        Object& f = rig.dormant("Fighter", {1, 6, 0});
        for (const std::string& g : c.guns) rig.world.createObject(g, &f).setActive(false);
        // Equal bounds fix the height at 2. From y 6 that is 4 units, and the checks at 3.9 and
        // 4.05 s bracket the arrival at about 4 s.
        f.addComponent<FighterMovement>().yposPositions = {2, 2};
        f.setActive(true);
        rig.until(3.9);
        for (const std::string& g : c.guns) EXPECT_FALSE(f.findChild(g)->activeSelf()) << g << " before arrival";
        rig.until(4.05);
        EXPECT_NEAR(f.position().y, 2, 1e-4);
        EXPECT_EQ(f.position().x, 1);
        for (const std::string& g : c.guns) {
            const bool expected =
                std::find(c.onAfterArrival.begin(), c.onAfterArrival.end(), g) != c.onAfterArrival.end();
            EXPECT_EQ(f.findChild(g)->activeSelf(), expected) << g;
        }
    }
}

TEST(FollowOtherChildTest, SegmentKeepsItsStartingDistanceBehindTheLeader) {
    EnemyRig rig;
    Object& leader = rig.world.createObject("Head");
    Object& seg = rig.dormant("Segment", {0, 0.5f, 0});
    auto& follow = seg.addComponent<FollowOtherChild>();
    follow.Leader = &leader;
    seg.setActive(true);
    rig.frames(1);
    EXPECT_FLOAT_EQ(follow.startDist, 0.5f);
    // Sixty small steps carry the leader 2 right and 1 down in a second, each made before the
    // frame in which the segment can react.
    for (int i = 0; i < 60; ++i) {
        leader.translate({2.0f / 60, -1.0f / 60, 0});
        rig.frames(1);
    }
    // The leader has stopped by now; the remaining time lets the segment settle at its distance.
    rig.until(5);
    EXPECT_NEAR(distance(leader.position().xy(), seg.position().xy()), 0.5f, 0.05f);
}

TEST(PointTowardsPlayerTest, FacesTheShipEveryFrameWithItsOffset) {
    struct Case {
        Vec3 ship;
        float degrees;  // of the object's right axis
    };
    EnemyRig rig;
    Object& e = rig.world.createObject("Turret");
    e.addComponent<PointTowardsPlayer>();  // offset 20 by default
    // The turret stays at the origin, so the expected angle is the ship's direction plus 20: (3,
    // 3) lies at 45 and gives 65, (-1, 0) at 180 gives 200, (0, -4) at 270 gives 290.
    for (Case c : {Case{{3, 3, 0}, 65}, Case{{-1, 0, 0}, 200}, Case{{0, -4, 0}, 290}}) {
        rig.ship->setPosition(c.ship);
        rig.frames(1);
        EXPECT_NEAR(vorsilt::testing::degreesOf(e.right().xy()), c.degrees, 1e-3) << c.ship.x << "," << c.ship.y;
    }
}

TEST(MovementSettingsTest, EveryTypeListsItsSettingsByName) {
    // Run-time state that the tests above read, such as player, whereToLook and startDist, is not
    // a setting and does not belong in these lists.
    vorsilt::testing::expectSettings({
        {"EnemyDartTowardsPlayer", {"speed", "timeBetweenMovements", "startRotation", "objectShadow", "source", "dartSound"}},
        {"EnemyDartandFollow",
         {"speed", "timeBetweenMovements", "startRotation", "objectShadow", "source", "dartSound", "followSpeed", "stopTime"}},
        {"EnemyFollowPlayer", {"speed", "timeBetweenMovements", "timeTowards", "startRotation"}},
        {"FighterMovement", {"yposPositions"}},
        {"EnemyIdle1", {"rotationSpeed"}},
        {"PointTowardsPlayer", {"rotation"}},
        {"FollowOtherChild", {"followSpeed", "followDistance", "Leader"}},
        {"SlightTwist", {"rotationSpeed", "rotationConstraint"}},
    });
}
