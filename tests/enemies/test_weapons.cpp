// Enemy weapons: aimed and fixed guns (rhythm, aim, the top edge), rings of bullets (angles
// and colours), lasers (warning, beam, the shot's name, dying with the gun), bullets that
// hit the ship, bombs' lifetimes and diamond-scattering spinners.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "enemies/circle_shoot.h"
#include "enemies/enemy_bullet_collides.h"
#include "enemies/enemy_diamond_bomb.h"
#include "enemies/enemy_laser.h"
#include "enemies/enemy_shoot_at_player.h"
#include "enemies/enemy_shoot_direction.h"
#include "enemies/enemy_shoot_down.h"
#include "enemies/enemy_shoot_laser.h"
#include "enemies/enemybomb.h"
#include "enemy_test_rig.h"
#include "platform/log.h"
#include "run/keys.h"

using namespace engine;
using namespace vorsilt;
using vorsilt::testing::EnemyRig;
using vorsilt::testing::degreesOf;

namespace {

// Runs enemy weapons frame by frame in a small simulated world and checks the shots that appear.
// Each rig builds its objects while the enemy is dormant, so a gun's settings are in place before
// activation starts its clock. Guns are judged from outside: `shotTimes` watches the number of
// copies grow, and the copies' velocity, rotation and colour show how they were fired. Bullet hits
// and lifetimes are followed through handles that turn false once the object is destroyed. The
// diamond tests skip the physics and call the trigger handler directly.
constexpr const char* kBulletCopy = "EnemyBullet(Clone)";

// Times at which new copies of the bullet appeared, over `seconds`.
std::vector<double> shotTimes(EnemyRig& rig, double seconds, const std::string& copyName = kBulletCopy) {
    // A shot is noticed as growth in the number of live copies, so copies already present are not
    // counted. A copy removed in the same frame as a new one appears would hide that shot; use
    // this only over spans in which the bullets outlive the window.
    std::vector<double> times;
    size_t seen = rig.copiesOf(copyName).size();
    const double end = rig.now() + seconds;
    // The small allowance keeps rounding in the summed clock from running one extra frame past the
    // end.
    while (rig.now() < end - 1e-9) {
        rig.frames(1);
        const size_t n = rig.copiesOf(copyName).size();
        for (size_t i = seen; i < n; ++i) times.push_back(rig.now());
        seen = n;
    }
    return times;
}

// A bullet template and a dormant enemy with the gun as its child. Tests add the weapon to `gun`,
// set its fields, then activate `enemy`, which brings the child to life with it.
struct GunRig : EnemyRig {
    Object& bullet = bulletTemplate("EnemyBullet");
    Object* enemy = nullptr;
    Object* gun = nullptr;
    GunRig(Vec3 enemyAt = {2, 3, 0}) {
        enemy = &dormant("Enemy", enemyAt);
        gun = &world.createObject("Shooter", enemy);
        animator(*gun);
    }
    // Reads the trigger and clears it, so a second call returns false unless the gun has fired
    // again in between.
    bool triggered(const char* name = "isShooting") {
        auto* a = gun->getComponent<Animator>();
        const bool on = a->getBool(name);
        a->resetTrigger(name);
        return on;
    }
};

}  // namespace

TEST(EnemyShootAtPlayerTest, FiresAtTheShipAtIntervalsDrawnFromItsRange) {
    GunRig rig;
    auto& g = rig.gun->addComponent<EnemyShootAtPlayer>();
    g.bullet = &rig.bullet;
    g.color = {1, 0.5f, 0, 1};
    g.velocity = 4;
    g.timeBetweenShots = {0.5f, 1.0f};
    rig.enemy->setActive(true);
    const auto times = shotTimes(rig, 10);
    // Even at the longest interval of 1 s, ten seconds hold about ten shots; nine leaves room for
    // each shot slipping to the next frame.
    ASSERT_GE(times.size(), 9u);
    // Starting from 0 means the first shot is held to the same range: the gun waits one interval
    // after activation before it fires.
    double prev = 0;
    for (double t : times) {
        EXPECT_GE(t - prev, 0.5 - 0.02);
        EXPECT_LE(t - prev, 1.0 + 0.02);
        prev = t;
    }
    Object* shot = rig.copiesOf(kBulletCopy).back();
    // The aim is worked out after the run from present positions, which matches the shot only
    // because neither ship nor gun moves in this test.
    const Vec2 toShip = (rig.ship->position() - rig.gun->position()).xy().normalized();
    const Vec2 v = shot->getComponent<Rigidbody>()->velocity;
    EXPECT_NEAR(v.length(), 4, 1e-4);
    EXPECT_NEAR(dot(v.normalized(), toShip), 1, 1e-4);  // aimed at the ship
    EXPECT_NEAR(dot(shot->up().xy(), v.normalized()), 1, 1e-4);
    EXPECT_EQ(shot->getComponent<SpriteRenderer>()->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(rig.triggered());
}

TEST(EnemyShootAtPlayerTest, SwitchedOffAndOnDrawsAFreshInterval) {
    GunRig rig;
    auto& g = rig.gun->addComponent<EnemyShootAtPlayer>();
    g.bullet = &rig.bullet;
    // Equal ends make the random interval exactly 2 s, so the time of the shot can be predicted.
    g.timeBetweenShots = {2, 2};
    rig.enemy->setActive(true);
    rig.until(1.5);
    rig.gun->setActive(false);  // the snake's chase ends with 0.5 s left on the gun
    rig.until(3);
    EXPECT_TRUE(rig.copiesOf(kBulletCopy).empty());
    rig.gun->setActive(true);
    // Switched on again at 3 s, the gun fires at 5 s. A kept remainder would have fired at 3.5 s.
    // The window ends at 6 s, before the following shot at 7 s, hence exactly one.
    const auto times = shotTimes(rig, 3);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 5.0, 0.03);  // a whole new 2 s, not the 0.5 s that was left
}

TEST(EnemyShootAtPlayerTest, AboveTheTopEdgeItRearmsWithoutFiring) {
    GunRig rig({0, 9, 0});  // the top edge is at y = 8
    auto& g = rig.gun->addComponent<EnemyShootAtPlayer>();
    g.bullet = &rig.bullet;
    g.timeBetweenShots = {0.5f, 0.5f};
    rig.enemy->setActive(true);
    EXPECT_TRUE(shotTimes(rig, 2).empty());
    // A positive timer shows that the interval was drawn again although no bullet left the gun.
    // Otherwise the gun would be overdue and fire the moment it came below the edge.
    EXPECT_GT(g.timer, 0);
    EXPECT_GT(g.screenPos.y, 960);
    rig.enemy->setPosition({0, 7, 0});
    // The window is just longer than one 0.5 s interval, so it has room for a single regular shot.
    // An overdue gun would fit in two: one at once and one half a second later.
    EXPECT_EQ(shotTimes(rig, 0.55).size(), 1u);
}

namespace {

enum class Kind { Direction, Down, Laser };

// Adds one of the three fixed guns and sets it up through the base they share. Call it before the
// enemy is activated. Two shots a second means one every 0.5 s. The sideways gun is handed its
// animator here; the other two are not, yet the tests expect the trigger from them as well.
TimedGun& addGun(GunRig& rig, Kind kind) {
    TimedGun* g = nullptr;
    switch (kind) {
        case Kind::Direction: {
            auto& d = rig.gun->addComponent<EnemyShootDirection>();
            d.mator = rig.gun->getComponent<Animator>();
            g = &d;
            break;
        }
        case Kind::Down: g = &rig.gun->addComponent<EnemyShootDown>(); break;
        case Kind::Laser: g = &rig.gun->addComponent<EnemyShootLaser>(); break;
    }
    g->bullet = &rig.bullet;
    g->velocity = 3;
    g->rateOfFire = 2;
    return *g;
}

// Laser shots carry a name of their own instead of the usual clone name, so a search for
// `kBulletCopy` would miss them.
const char* copyName(Kind kind) { return kind == Kind::Laser ? names::EnemyLaserShot : kBulletCopy; }

}  // namespace

TEST(FixedGunsTest, FireAtTheirRateAlongTheirDirection) {
    struct Case {
        Kind kind;
        float gunTurn;     // degrees
        float direction;   // of the shots
    };
    // The sideways gun shoots along its own x axis, so turning it by 90 turns the shots to 90. The
    // other two shoot straight down at 270 whatever the gun's turn, which is why theirs are 90 and
    // 30.
    for (Case c : {Case{Kind::Direction, 90, 90}, Case{Kind::Direction, 0, 0}, Case{Kind::Down, 90, 270},
                   Case{Kind::Laser, 30, 270}}) {
        GunRig rig;
        addGun(rig, c.kind);
        rig.gun->setRotation(Quat::fromZ(c.gunTurn));
        rig.enemy->setActive(true);
        const auto times = shotTimes(rig, 2.1, copyName(c.kind));
        ASSERT_EQ(times.size(), 4u) << static_cast<int>(c.kind);
        // At two shots a second the times are 0.5, 1.0, 1.5 and 2.0 s; the window of 2.1 s takes
        // in the fourth but not a fifth.
        for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.5 * static_cast<double>(i + 1), 0.02);
        Object* shot = rig.copiesOf(copyName(c.kind)).back();
        const Vec2 v = shot->getComponent<Rigidbody>()->velocity;
        EXPECT_NEAR(v.length(), 3, 1e-4);
        EXPECT_NEAR(degreesOf(v), c.direction, 1e-3) << static_cast<int>(c.kind);
        EXPECT_NEAR(degreesOf(shot->up().xy()), c.direction, 1e-3);
        EXPECT_TRUE(rig.triggered());
    }
}

TEST(FixedGunsTest, TheTopEdgeStopsShotsButTheSidewaysGunHasAPixelMore) {
    struct Case {
        Kind kind;
        float y;
        bool fires;
        bool animates;  // the sideways gun signals its animation at every shot time
    };
    // At exactly 8.0 the sideways gun still fires while the other two are already stopped. At 8.1
    // it stops too but goes on signalling its animation. The 7.9 row shows that the edge, not the
    // setup, was what silenced the downward gun.
    const std::vector<Case> cases = {
        {Kind::Direction, 8.0f, true, true},  {Kind::Down, 8.0f, false, false}, {Kind::Laser, 8.0f, false, false},
        {Kind::Direction, 8.1f, false, true}, {Kind::Down, 7.9f, true, true},
    };
    for (const Case& c : cases) {
        GunRig rig({0, c.y, 0});
        TimedGun& g = addGun(rig, c.kind);
        rig.enemy->setActive(true);
        const auto times = shotTimes(rig, 1.1, copyName(c.kind));
        // In 1.1 s shots fall due at 0.5 and 1.0 s, so a gun that may fire gives two.
        EXPECT_EQ(times.size(), c.fires ? 2u : 0u) << static_cast<int>(c.kind) << " at " << c.y;
        EXPECT_EQ(rig.triggered(), c.animates) << static_cast<int>(c.kind) << " at " << c.y;
        EXPECT_GT(g.timer, 0);  // re-armed either way
    }
}

TEST(FixedGunsTest, LaserShotIsNamedForTheShipAndDiesWithItsGun) {
    GunRig rig;
    // The cast is valid because `addGun` adds an `EnemyShootLaser` for this kind; any other kind
    // here would be undefined behaviour.
    auto& g = static_cast<EnemyShootLaser&>(addGun(rig, Kind::Laser));
    rig.enemy->setActive(true);
    rig.until(1.1);
    auto shots = rig.copiesOf(names::EnemyLaserShot);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(g.newBullet.get(), shots.back());  // the last one replaces the one before
    rig.world.destroy(*rig.gun);
    rig.frames(3);
    shots = rig.copiesOf(names::EnemyLaserShot);
    ASSERT_EQ(shots.size(), 1u);  // only the last laser goes with the gun
}

TEST(FixedGunsTest, MissingBulletOrZeroRateFiresNothingAndNeverBreaks) {
    // Declared before the rig, so it is listening during setup and is destroyed after the rig.
    LogCapture log;
    GunRig rig;
    auto& down = rig.gun->addComponent<EnemyShootDown>();
    down.rateOfFire = 5;  // no bullet template
    auto& slow = rig.gun->addComponent<EnemyShootLaser>();
    slow.bullet = &rig.bullet;  // rate 0: never due
    rig.enemy->setActive(true);
    rig.until(2);
    EXPECT_TRUE(rig.copiesOf(kBulletCopy).empty());
    EXPECT_TRUE(rig.copiesOf(names::EnemyLaserShot).empty());
    EXPECT_TRUE(log.contains("EnemyShootDown on 'Enemy/Shooter': no bullet; it fires nothing"));
}

namespace {

// A dormant spinner with its ring gun, activated at the end of the constructor once the settings
// are filled in. Members are built in the order written, and `gun` needs `enemy` to exist already.
struct RingRig : EnemyRig {
    Object& bullet = bulletTemplate("RingBullet");
    Object* enemy = &dormant("Spinner", {1, 2, 0});
    CircleShoot& gun = enemy->addComponent<CircleShoot>();
    RingRig(int n, bool random) {
        gun.bulletObject = &bullet;
        gun.numberOfBullets = n;
        gun.random = random;
        gun.rateOfFire = 10;
        gun.velocity = 2;
        gun.ColorList = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        enemy->setActive(true);
    }
    // Degrees of each bullet's heading past straight up, in [0, 360).
    static float turn(const Object& b) { return std::fmod(degreesOf(b.up().xy()) - 90 + 720, 360); }
};

}  // namespace

TEST(CircleShootTest, RingAnglesStepInWholeDegrees) {
    struct Case {
        int n;
        std::vector<int> angles;
    };
    // The step is 360 / n cut to a whole number, and the first bullet sits one step round, not at
    // 0. For 7 bullets the step is 51 (from 51.4), so the last is at 357 and the gap from it to
    // the first is 54.
    const std::vector<Case> cases = {
        {8, {45, 90, 135, 180, 225, 270, 315, 360}},
        {7, {51, 102, 153, 204, 255, 306, 357}},
    };
    for (const Case& c : cases) {
        RingRig rig(c.n, false);
        rig.frames(1);  // the first ring goes on the first frame
        const auto ring = rig.copiesOf("RingBullet(Clone)");
        ASSERT_EQ(ring.size(), c.angles.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            EXPECT_NEAR(RingRig::turn(*ring[i]), c.angles[i] % 360, 1e-3) << c.n << " bullets, #" << i;
            EXPECT_NEAR(dot(ring[i]->getComponent<Rigidbody>()->velocity, ring[i]->up().xy()), 2, 1e-4);
            EXPECT_EQ(ring[i]->position(), (Vec3{1, 2, 0}));
        }
    }
}

TEST(CircleShootTest, ConsecutiveRingsCycleThroughTheColoursAndRandomRingsTurnTogether) {
    RingRig rig(4, true);
    rig.until(0.35);  // rings at the first frame, 0.1, 0.2 and 0.3 s
    // The checks below rely on copies being listed in order of creation: bullets 0 to 3 are the
    // first ring, 4 to 7 the second, and so on.
    const auto all = rig.copiesOf("RingBullet(Clone)");
    ASSERT_EQ(all.size(), 16u);
    const Color expected[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    for (size_t ring = 0; ring < 4; ++ring) {
        // The first bullet stands one 90 degree step past the ring's random start, so taking 90
        // off recovers the start. A turn of 80 gives 350, read as -10 on the next line.
        const float start = std::fmod(RingRig::turn(*all[ring * 4]) - 90 + 360, 360);
        const float startSigned = start >= 180 ? start - 360 : start;
        EXPECT_GE(startSigned, -25.0f);
        EXPECT_LE(startSigned, 24.0f);
        for (size_t i = 0; i < 4; ++i) {
            const Object& b = *all[ring * 4 + i];
            EXPECT_EQ(b.getComponent<SpriteRenderer>()->color, expected[ring]) << "ring " << ring;
            // What is left after taking off the ring's start and the bullet's own steps should be
            // 0. With a start of -10 the second bullet is at 170: 170 + 10 - 180 + 720 = 720,
            // which becomes 0.
            const float rel = std::fmod(RingRig::turn(b) - startSigned - 90.0f * static_cast<float>(i + 1) + 720, 360);
            // A tiny negative error wraps to just under 360, so the distance is measured the
            // shorter way round.
            EXPECT_NEAR(std::min(rel, 360 - rel), 0, 1e-3) << "ring " << ring << " bullet " << i;
        }
    }
    // The counter runs on past the three colours and is not wrapped: the fourth ring is red again,
    // yet the count is 4.
    EXPECT_EQ(rig.gun.clrCount, 4);
}

TEST(CircleShootTest, EmptyColourListOrNoBulletsIsReportedAndNeverBreaks) {
    LogCapture log;
    RingRig rig(0, false);
    // The rig's constructor has already activated the spinner with three colours. It is switched
    // off before the list is emptied and on again before any frame runs, so the gun starts with no
    // colours.
    rig.enemy->setActive(false);
    rig.gun.ColorList.clear();
    rig.enemy->setActive(true);
    rig.until(0.5);
    EXPECT_TRUE(rig.copiesOf("RingBullet(Clone)").empty());
    EXPECT_TRUE(log.contains("CircleShoot on 'Spinner': ColorList is empty; rings stay white"));
    EXPECT_TRUE(log.contains("numberOfBullets is not above 0"));
    // The number is read again for each ring, so the change takes effect without restarting the
    // gun.
    rig.gun.numberOfBullets = 3;
    rig.until(0.56);  // one more ring
    const auto ring = rig.copiesOf("RingBullet(Clone)");
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring[0]->getComponent<SpriteRenderer>()->color, Color::white());
}

namespace {

// A bullet just below its start would fall through the ship: radii 0.4 and 0.1 overlap over a
// height of 1.0 head-on, more than the 0.6 it moves in a step, so it cannot jump past without a
// contact.
struct HitRig : EnemyRig {
    Object* bullet = nullptr;
    HitRig() {
        ship->addComponent<CircleCollider>().radius = 0.4f;
        bullet = &dormant("EnemyBullet", {0, -3, 0});
        bullet->setTag(tags::EnemyBullets);
        animator(*bullet);
        bullet->addComponent<Rigidbody>().velocity = {0, -30};
        bullet->addComponent<CircleCollider>().radius = 0.1f;
        bullet->addComponent<EnemyBulletCollides>();
    }
};

}  // namespace

TEST(EnemyBulletCollidesTest, TouchingTheShipStopsTheBulletPlaysItsHitAndRemovesItThreeSecondsLater) {
    HitRig rig;
    Handle<Object> b = rig.bullet;
    rig.bullet->setActive(true);
    rig.until(0.2);  // 0.6 units a step: it reaches the ship
    const double hitAt = rig.now();
    ASSERT_TRUE(b);
    EXPECT_EQ(rig.bullet->getComponent<CircleCollider>(), nullptr);
    EXPECT_EQ(rig.bullet->getComponent<Rigidbody>()->velocity, (Vec2{0, 0}));
    EXPECT_TRUE(rig.bullet->getComponent<Animator>()->getBool("Hit"));
    // `hitAt` is read at 0.2 s, somewhat after the real contact, so removal can come up to 0.2 s
    // before `hitAt` + 3. Checking at 2.7 stays clear of that.
    rig.until(hitAt + 2.7);
    EXPECT_TRUE(b);
    rig.until(hitAt + 3.2);
    EXPECT_FALSE(b);
}

TEST(EnemyBulletCollidesTest, OnlyTheFirstStopCountsWhenTheShipAlsoCallsIt) {
    HitRig rig;
    Handle<Object> b = rig.bullet;
    // Parked away from the ship and standing still, so that no contact starts the countdown before
    // the calls below.
    rig.bullet->setPosition({5, 5, 0});
    rig.bullet->getComponent<Rigidbody>()->velocity = {};
    rig.bullet->setActive(true);
    rig.frames(1);
    // The ship's damage reaches it by name through the registry.
    const TypeInfo* type = TypeRegistry::instance().find("EnemyBulletCollides");
    ASSERT_NE(type, nullptr);
    const MethodInfo* m = type->method("AnimThenDestroy");
    ASSERT_NE(m, nullptr);
    m->call(*rig.bullet->getComponent(*type), EventArg{});
    const double first = rig.now();
    rig.until(first + 1);
    m->call(*rig.bullet->getComponent(*type), EventArg{});
    // A countdown restarted by the second call would end at `first` + 4, so the bullet being gone
    // at 3.1 shows that the call changed nothing.
    rig.until(first + 3.1);
    EXPECT_FALSE(b);  // three seconds after the first call, not the second
}

TEST(EnemyBulletCollidesTest, OtherContactsAreIgnored) {
    HitRig rig;
    // Same flight as in the hit test with just the ship's tag changed, so what the bullet reacts
    // to is the tag and not the collider it meets.
    rig.ship->setTag(tags::Enemy);
    rig.bullet->setActive(true);
    rig.until(0.2);
    EXPECT_NE(rig.bullet->getComponent<CircleCollider>(), nullptr);
    EXPECT_FALSE(rig.bullet->getComponent<Animator>()->getBool("Hit"));
}

TEST(ProjectileLifetimeTest, BombsAndLasersGoWhenTheirTimeIsUp) {
    struct Case {
        float lifetime;  // bomb timer, or laser warning + shot
        bool laser;
    };
    for (Case c : {Case{3, false}, Case{0.5f, false}, Case{1.5f, true}}) {
        EnemyRig rig;
        Object& o = rig.dormant("Projectile");
        Object* beam = nullptr;
        EnemyLaser* laser = nullptr;
        if (c.laser) {
            beam = &rig.world.createObject("Beam", &o);
            // The beam starts switched off, so finding it on at 1.05 s proves that the laser did
            // it when the 1 s warning ended.
            beam->setActive(false);
            laser = &o.addComponent<EnemyLaser>();
            laser->shot = beam;
            laser->warningTime = 1;
            laser->shotLength = 0.5f;
        } else {
            o.addComponent<enemybomb>().timer = c.lifetime;
        }
        Handle<Object> h = &o;
        o.setActive(true);
        if (c.laser) {
            rig.until(0.95);
            EXPECT_FALSE(beam->activeSelf()) << "only the warning look first";
            rig.until(1.05);
            EXPECT_TRUE(beam->activeSelf());
        }
        rig.until(c.lifetime - 0.05);
        EXPECT_TRUE(h) << c.lifetime;
        rig.until(c.lifetime + 0.05);
        EXPECT_FALSE(h) << c.lifetime;
    }
}

TEST(ProjectileLifetimeTest, LaserWhoseBeamIsGoneStillEnds) {
    EnemyRig rig;
    Object& o = rig.dormant("Laser");
    // `shot` is left unset. Warning and shot add up to 0.4 s, and the laser must still be gone by
    // 0.5 s.
    auto& laser = o.addComponent<EnemyLaser>();
    laser.warningTime = 0.2f;
    laser.shotLength = 0.2f;
    Handle<Object> h = &o;
    o.setActive(true);
    rig.until(0.5);
    EXPECT_FALSE(h);
}

namespace {

struct SpinnerRig : EnemyRig {
    Object& diamond = world.createTemplate("Diamond");
    Object* spinner = nullptr;
    EnemyDiamondBomb* bomb = nullptr;
    CircleCollider* playerShot = nullptr;
    CircleCollider* enemyThing = nullptr;
    explicit SpinnerRig(int storedOdds, bool store = true) {
        // Stored before the spinner is activated, because the bomb takes its percentage from the
        // store. With `store` false the key stays absent, which is a different case from a stored
        // 0.
        if (store) world.store().setInt(keys::powerUpOdds("ExplodingSpinners"), storedOdds);
        spinner = &dormant("ExplodingSpinner", {1, 1, 0});
        bomb = &spinner->addComponent<EnemyDiamondBomb>();
        bomb->Diamond = &diamond;
        bomb->numRewards = 3;
        spinner->setActive(true);
        Object& shot = world.createObject("PlayerBullet");
        shot.setTag(tags::PlayerBullets);
        // Both colliders are kept far from the spinner so the physics reports no contact; they
        // serve as arguments for direct calls to `onTriggerEnter`.
        shot.setPosition({50, 50, 0});
        playerShot = &shot.addComponent<CircleCollider>();
        Object& other = world.createObject("Other");
        other.setPosition({-50, 50, 0});
        enemyThing = &other.addComponent<CircleCollider>();
        frames(1);
    }
    size_t diamonds() { return copiesOf("Diamond(Clone)").size(); }
};

}  // namespace

TEST(EnemyDiamondBombTest, FullOddsScatterEveryHitAroundTheSpinner) {
    SpinnerRig rig(100);
    EXPECT_EQ(rig.bomb->percentChanceDiamond, 100);
    for (int i = 0; i < 5; ++i) rig.bomb->onTriggerEnter(*rig.playerShot);
    rig.bomb->onTriggerEnter(*rig.enemyThing);  // not a player projectile
    // Five hits of three diamonds each make 15. The sixth contact, with the untagged object, adds
    // none.
    ASSERT_EQ(rig.diamonds(), 15u);
    for (Object* d : rig.copiesOf("Diamond(Clone)")) {
        EXPECT_LE(std::abs(d->position().x - 1), 0.6f);
        EXPECT_LE(std::abs(d->position().y - 1), 0.6f);
        EXPECT_EQ(d->position().z, 0);
    }
}

TEST(EnemyDiamondBombTest, AbsentOddsStillPayAboutOneHitInAHundred) {
    SpinnerRig rig(0, false);
    EXPECT_EQ(rig.bomb->percentChanceDiamond, 0);
    for (int i = 0; i < 3000; ++i) rig.bomb->onTriggerEnter(*rig.playerShot);
    // Each paying hit drops three diamonds, so dividing by 3 gives the number of hits that paid.
    // For 3000 tries at 1 in 100 the spread is about 5.4, which puts both limits more than three
    // spreads from 30.
    const size_t paying = rig.diamonds() / 3;
    EXPECT_GE(paying, 10u);  // 30 expected
    EXPECT_LE(paying, 60u);
}

TEST(WeaponSettingsTest, EveryTypeListsItsSettingsByName) {
    // Names must match letter for letter, odd capitals included, as in `enemybomb`, `Diamond` and
    // `mator`. The empty list says that `EnemyBulletCollides` has no settings. A setting added to
    // a weapon needs its name added here.
    vorsilt::testing::expectSettings({
        {"EnemyShootAtPlayer", {"bullet", "color", "velocity", "timeBetweenShots", "shootSound"}},
        {"EnemyShootDirection", {"bullet", "velocity", "rateOfFire", "mator", "Source"}},
        {"EnemyShootDown", {"bullet", "velocity", "rateOfFire", "Source"}},
        {"EnemyShootLaser", {"bullet", "velocity", "rateOfFire", "Source"}},
        {"CircleShoot", {"random", "bulletObject", "rateOfFire", "velocity", "numberOfBullets", "ColorList"}},
        {"EnemyBulletCollides", {}},
        {"enemybomb", {"timer"}},
        {"EnemyLaser", {"shot", "warningTime", "shotLength"}},
        {"EnemyDiamondBomb", {"Diamond", "numRewards"}},
    });
}
