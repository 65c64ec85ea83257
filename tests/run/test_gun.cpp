// The player's gun: volley timing, the fan, colours, counting, and projectile expiry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/off_screen_expire.h"
#include "run/player_laser_expire.h"
#include "run/player_shooting.h"
#include "run/stats.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

// A power of two, so 0.25 s is exactly 16 frames.
constexpr double kFrame = 1.0 / 64;

// A camera, a bullet template and a ship with the gun, in a world of its own.
struct GunRig {
    World world;
    PlayerShooting* gun = nullptr;

    // No frame is run here, so the gun's start has not happened when a test begins. Values that
    // start takes in, such as start_velocity, can be set beforehand; values it overwrites, such as
    // rateOfFire, must be set after the first frame.
    GunRig() {
        resetSharedState();
        Object& cam = world.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();

        Object& bullet = world.createTemplate("Bullet");
        bullet.setTag(tags::PlayerBullets);
        bullet.addComponent<SpriteRenderer>();
        bullet.addComponent<CircleCollider>().radius = 0.1f;
        bullet.addComponent<Rigidbody>();

        Object& ship = world.createObject("Ship");
        // Off centre, so bullets leaving from the gun can be told from bullets created at the
        // origin.
        ship.setPosition({1, -3, 0});
        gun = &ship.addComponent<PlayerShooting>();
        gun->bulletObject = &bullet;
        gun->ColorList = {Color::red(), {0, 1, 0, 1}, {0, 0, 1, 1}};
    }
    std::vector<Object*> bullets() {
        std::vector<Object*> out;
        world.findAllWithTag(tags::PlayerBullets, out);
        return out;
    }
    // Frames (counted from 1 at the next one) on which a volley went off.
    std::vector<int> volleyFrames(int frames) {
        // Volleys are noticed by the change in bulletsFired, so one with numberOfBullets at 0
        // would go unseen.
        std::vector<int> at;
        for (int f = 1; f <= frames; ++f) {
            const int before = Stats::bulletsFired;
            world.frame(kFrame);
            if (Stats::bulletsFired != before) at.push_back(f);
        }
        return at;
    }
};

class GunTest : public ::testing::Test, protected GunRig {};

}  // namespace

TEST_F(GunTest, StartResetsTheRateAndVelocityAndFiresEveryQuarterSecondOfScaledTime) {
    // A value that start must replace with 4 volleys a second, which is one every 16 frames at
    // 1/64 s.
    PlayerShooting::rateOfFire = 9;
    PlayerShooting::numberOfBullets = 1;
    gun->start_velocity = 12;
    EXPECT_EQ(volleyFrames(48), (std::vector<int>{16, 32, 48}));
    EXPECT_DOUBLE_EQ(PlayerShooting::rateOfFire, 4.0);
    EXPECT_EQ(PlayerShooting::velocity, 12);

    world.setTimeScale(0);
    EXPECT_TRUE(volleyFrames(100).empty()) << "frozen time fires nothing";
}

TEST_F(GunTest, ARaisedRateTakesEffectFromTheNextVolley) {
    PlayerShooting::numberOfBullets = 1;
    world.setTimeScale(0.3f);
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(world.timeScale(), 1.0f) << "the gun's start sets the engine's scale";
    PlayerShooting::rateOfFire = 4.4;  // one "Faster Fire"
    // The running wait stays 0.25 s (less the first frame's 0.3 / 64 s); after it,
    // 1/4.4 s = 14.5 frames, so every 15th.
    EXPECT_EQ(volleyFrames(46), (std::vector<int>{16, 31, 46}));
}

TEST(Gun, VolleysFanSymmetricallyAroundStraightUpAndCountEveryBullet) {
    struct Case {
        int n;
        float halfAngle;
        std::vector<float> degrees;
    };
    // The full fan of twice halfAngle is cut into n equal slices with a bullet in the middle of
    // each, so the outer bullets stay inside halfAngle. For n = 3 and 4.6 the slices are 9.2 / 3 =
    // 3.067 degrees wide, giving -3.067, 0 and 3.067.
    const Case cases[] = {
        {1, 8, {0}},
        {2, 8, {-4, 4}},
        {3, 4.6f, {-4.6f * 2 / 3, 0, 4.6f * 2 / 3}},
    };
    for (const Case& c : cases) {
        // A new rig for each case resets the static gun settings, so they have to be set after it
        // is built.
        GunRig rig;
        PlayerShooting::numberOfBullets = c.n;
        PlayerShooting::multipleBulletsAngle = c.halfAngle;
        PlayerShooting::size = 0.09f;
        rig.world.frames(16, kFrame);
        ASSERT_EQ(Stats::bulletsFired, c.n);
        std::vector<Object*> shot = rig.bullets();
        ASSERT_EQ(static_cast<int>(shot.size()), c.n);
        for (int i = 0; i < c.n; ++i) {
            const float a = c.degrees[static_cast<size_t>(i)] * kDeg2Rad;
            const Vec2 v = shot[static_cast<size_t>(i)]->getComponent<Rigidbody>()->velocity;
            // Positive angles turn left, as rotations about z do.
            EXPECT_NEAR(v.x, -std::sin(a) * 20, 1e-3f) << c.n << " bullets, #" << i;
            EXPECT_NEAR(v.y, std::cos(a) * 20, 1e-3f) << c.n << " bullets, #" << i;
            EXPECT_FLOAT_EQ(shot[static_cast<size_t>(i)]->localScale().x, 0.09f);
            EXPECT_NEAR(shot[static_cast<size_t>(i)]->position().x, 1, 0.05f) << "fired from the gun";
        }
    }
    EXPECT_NEAR(PlayerShooting::volleyAngle(0, 3, 4.6f), -3.0667f, 1e-3f);
}

TEST_F(GunTest, ColoursCycleOneVolleyAtATimeEvenWhenAVolleyFiresNothing) {
    // Runs the gun's start, then leaves the timer short of its first volley, so the direct calls
    // below are the only ones to fire.
    world.frame(kFrame);
    PlayerShooting::numberOfBullets = 2;
    gun->fireVolley();  // red
    PlayerShooting::numberOfBullets = 0;
    gun->fireVolley();  // green, nothing fired
    PlayerShooting::numberOfBullets = 2;
    gun->fireVolley();  // blue
    gun->fireVolley();  // red again
    std::vector<Object*> shot = bullets();
    ASSERT_EQ(shot.size(), 6u);
    const Color want[] = {Color::red(), Color::red(), {0, 0, 1, 1}, {0, 0, 1, 1}, Color::red(), Color::red()};
    for (size_t i = 0; i < shot.size(); ++i) {
        const Color got = shot[i]->getComponent<SpriteRenderer>()->color;
        // Green and blue are enough to tell the three list colours apart, as red has neither.
        EXPECT_EQ(got.g, want[i].g) << "bullet " << i;
        EXPECT_EQ(got.b, want[i].b) << "bullet " << i;
    }
    // The count goes on past the end of the three-colour list, and the empty volley is included.
    EXPECT_EQ(gun->clrCount, 4);
}

TEST_F(GunTest, AnEmptyColourListIsReportedAndDoesNotStopTheGun) {
    gun->ColorList.clear();
    PlayerShooting::numberOfBullets = 1;
    LogCapture log;
    world.frames(16, kFrame);
    EXPECT_EQ(log.count("ColorList is empty"), 1);
    EXPECT_EQ(bullets().size(), 1u);
}

TEST(ExplodingBullets, ChanceGrowsByFivePerCollectedPowerUp) {
    struct Case {
        int collected, base;
        float chance;
    };
    // The chance is base + 5 x collected once something is collected: 10 + 5 = 15 and 0 + 15 = 15.
    // With a count of 0 or below it is 0, whatever the base.
    for (Case c : {Case{0, 10, 0}, Case{-1, 10, 0}, Case{1, 10, 15}, Case{3, 0, 15}}) {
        PlayerShooting::explodingEnemiesCollected = c.collected;
        EXPECT_FLOAT_EQ(PlayerShooting::SetExplodingBulletsChance(c.base), c.chance) << c.collected;
    }
    resetSharedState();
}

TEST_F(GunTest, OffScreenProjectilesGoPastTheTopAtOnceAndPastTheBottomAfterAWholeScreen) {
    // Pixels: 540 x 960; the limits are x in [-540, 540], y in [-961, 960 + extraYHeight].
    struct Case {
        Vec2 pixel;
        bool top = true, side = true;
        bool gone;
    };
    const Case cases[] = {
        {{270, 960.5f}, true, true, false},
        {{270, 961.5f}, true, true, true},
        {{270, 2000}, false, true, false},  // top not watched
        {{270, -100}, true, true, false},   // below the screen, not yet a screen further
        {{270, -962}, true, true, true},
        {{-539, 480}, true, true, false},
        {{-541, 480}, true, true, true},
        {{541, 480}, true, true, true},
        {{541, 480}, true, false, false},   // sides not watched
    };
    std::vector<std::pair<Handle<Object>, bool>> made;
    for (const Case& c : cases) {
        Object& o = world.createObject("Shot");
        // Turns pixels into world units around the screen centre (270, 480) at 60 pixels a unit: a
        // y of 960.5 becomes 8.008.
        o.setPosition({(c.pixel.x - 270) / 60, (c.pixel.y - 480) / 60, 0});
        auto& e = o.addComponent<OffScreenExpire>();
        e.destroyTop = c.top;
        e.destroySide = c.side;
        // A handle turns empty when its object is destroyed, where a plain pointer would be left
        // dangling.
        made.emplace_back(Handle<Object>(&o), c.gone);
    }
    world.frame(kFrame);
    // Destroyed objects are gone by the end of the frame.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(!made[i].first, made[i].second) << "case " << i;
}

TEST_F(GunTest, LaserShotsLiveTheirTimerInScaledTime) {
    Object& laser = world.createObject("Laser");
    laser.addComponent<playerLaserExpire>().Timer = 0.5f;
    world.frame(kFrame);  // the gun's start puts the engine's scale to 1
    world.setTimeScale(0);
    world.frames(64, kFrame);
    ASSERT_FALSE(laser.isDestroyed()) << "frozen time";
    world.setTimeScale(1);
    // Half a second is 32 frames. With the first frame above, these 30 make 31, or 0.484 s, so the
    // shot is still alive; the two frames that follow take it past 0.5 s.
    world.frames(30, kFrame);
    EXPECT_FALSE(laser.isDestroyed());
    Handle<Object> h = &laser;
    world.frames(2, kFrame);
    EXPECT_FALSE(h) << "removed once its half second is up";
}
