// Drones keeping station, drone fans and rocket launchers with the fire-rate bonus, and
// homing rockets: targets within 20 units, steering, the speed term, spending, blinking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/drone_shoot_rocket.h"
#include "powerups/drone_shooting.h"
#include "powerups/player_drone_movement.h"
#include "powerups/rocket.h"
#include "powerups/shoot_rocket.h"
#include "run/player_shooting.h"
#include "run/stats.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 64;

// The world is a member, so it exists before the constructor body resets the shared state and
// fills the scene. Counters such as Stats::bulletsFired are static and outlive a World, so without
// the reset one test's shots would leak into the next.
struct DroneRig {
    World world;
    Object* ship = nullptr;
    Object* bullet = nullptr;

    DroneRig() {
        resetSharedState();
        Object& cam = world.createObject("Main Camera");
        cam.setTag(tags::MainCamera);
        cam.addComponent<Camera>();
        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        // Copies take what the tests read from this template: the tag finds them, the
        // SpriteRenderer shows the volley colour and the Rigidbody holds the velocity.
        bullet = &world.createTemplate("DroneBullet");
        bullet->setTag(tags::PlayerBullets);
        bullet->addComponent<SpriteRenderer>();
        bullet->addComponent<Rigidbody>();
    }
    // Frames (from 1) on which `fired` changed.
    template <class F>
    std::vector<int> firingFrames(int frames, F fired) {
        // The counter is sampled right before and after each frame, so a volley of five bullets
        // gives one entry, and the difference between neighbouring entries is the firing period in
        // frames. A falling counter would be recorded too.
        std::vector<int> at;
        for (int f = 1; f <= frames; ++f) {
            const int before = fired();
            world.frame(kFrame);
            if (fired() != before) at.push_back(f);
        }
        return at;
    }
    // Destroyed objects can still be in the scene's list, so they are left out here rather than
    // counted until they go.
    int countNamed(const std::string& name) {
        int n = 0;
        for (const auto& o : world.scene().objects())
            if (o->name == name && !o->isDestroyed()) ++n;
        return n;
    }
};

// gtest builds a new fixture for each test, so each one gets its own world. Protected inheritance
// is enough, because TEST_F bodies are members of a derived class.
class DroneTest : public ::testing::Test, protected DroneRig {};

}  // namespace

TEST_F(DroneTest, DroneClosesInFromFarAboveWithoutOvershootAndBacksOutWhenTooClose) {
    Object& drone = world.createObject("LaserDrone(Clone)");
    drone.setPosition({0.5f, 4000, 0});
    drone.addComponent<PlayerDroneMovement>();
    // Starts above any distance the drone can have, then keeps the minimum over all frames. A dip
    // inside the station distance for a single frame would not show in the final position.
    float closest = 1e9f;
    for (int f = 0; f < 120; ++f) {
        world.frame(1.0 / 60);
        closest = std::min(closest, distance(drone.position(), ship->position()));
    }
    EXPECT_NEAR(distance(drone.position(), ship->position()), 0.6f, 0.05f) << "on station within two seconds";
    EXPECT_GE(closest, 0.6f - 1e-3f) << "never passes inside its distance";
    EXPECT_GT(drone.position().y, 0) << "settles on the side it came from";

    // Starts inside the 0.6 station distance, so the same movement now has to carry the drone
    // outwards.
    drone.setPosition({0, 0.1f, 0});
    world.frames(120, 1.0 / 60);
    EXPECT_NEAR(distance(drone.position(), ship->position()), 0.6f, 0.01f);
}

TEST_F(DroneTest, FansFireTwiceASecondWithTheBonusAtTheirAnglesAndColours) {
    Object& drone = world.createObject("LaserDrone(Clone)");
    drone.setPosition({1, 2, 0});
    auto& gun = drone.addComponent<DroneShooting>();
    gun.bulletObject = bullet;
    gun.velocity = 8;
    gun.ColorList = {Color::red(), {0, 1, 0, 1}, {0, 0, 1, 1}};
    // The bonus adds to a base rate of one volley a second: 1 + 1 = 2 a second, which is 32 frames
    // between volleys.
    PlayerShooting::droneFireRateIncrease = 1.0f;  // two "Drones Faster Fire"

    const std::vector<int> at = firingFrames(64 * 3, [] { return Stats::bulletsFired; });
    // Three seconds are 192 frames. Even with the latest first volley at frame 49, the next ones
    // fall on 81, 113, 145 and 177, which makes five.
    ASSERT_GE(at.size(), 5u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 32) << "a volley every 0.5 s";
    // 0.75 s is 48 frames; the one extra frame allows for the frame on which the timer runs out.
    EXPECT_LE(at[0], 49) << "the random first wait is at most 1.5 / 2 s";
    EXPECT_EQ(Stats::bulletsFired, 5 * static_cast<int>(at.size()));

    // Volley colours cycle one volley at a time: 1, 2, 3, 1 (the first volleys used some).
    gun.clrCount = 0;
    std::vector<Color> seen;
    std::vector<Object*> fan;
    for (int v = 0; v < 4; ++v) {
        // Emptied before the old bullets are destroyed, so no pointer to a dead bullet is carried
        // into this round.
        fan.clear();
        for (const auto& o : world.scene().objects())
            if (o->compareTag(tags::PlayerBullets)) world.destroy(*o);
        // A frame of zero length lets the destroyed bullets go without adding time to the gun's
        // timer, so the five bullets found below come from the direct fireVolley call alone.
        world.frame(0);
        gun.fireVolley();
        world.findAllWithTag(tags::PlayerBullets, fan);
        ASSERT_EQ(fan.size(), 5u);
        seen.push_back(fan[0]->getComponent<SpriteRenderer>()->color);
    }
    // Four volleys over three colours, so the last one shows the wrap back to the first entry.
    EXPECT_EQ(seen, (std::vector<Color>{gun.ColorList[0], gun.ColorList[1], gun.ColorList[2], gun.ColorList[0]}));

    // The fan still holds the last volley. Its bullets are 1.6 degrees apart and centred on 0, so
    // bullet i stands at (i - 2) * 1.6: -3.2 for i = 0 and 3.2 for i = 4.
    const float want[5] = {-3.2f, -1.6f, 0, 1.6f, 3.2f};
    for (int i = 0; i < 5; ++i) {
        const Object& b = *fan[static_cast<size_t>(i)];
        EXPECT_NEAR(b.rotation().zDegrees(), want[i], 1e-3f);
        // All five start from one point, 0.2 below the drone at y = 2; only their angles spread
        // them.
        EXPECT_EQ(b.position(), (Vec3{1, 1.8f, 0}));
        const Vec2 v = b.getComponent<Rigidbody>()->velocity;
        EXPECT_NEAR(v.x, -b.up().x * 8, 1e-4f);
        EXPECT_NEAR(v.y, -b.up().y * 8, 1e-4f) << "along the bullet's down direction";
    }
}

TEST_F(DroneTest, LaunchersKeepTheirRhythmOnlyDronesTakeTheBonusAndNoneFiresAboveTheScreen) {
    // Has no Rocket component, unlike the template in RocketRig, so no lifetime timer ends a copy
    // during the count. firingFrames would report such a loss as a shot.
    Object& rocketTpl = world.createTemplate("PlayerRocket");
    rocketTpl.addComponent<SpriteRenderer>();
    rocketTpl.addComponent<Rigidbody>();
    PlayerShooting::droneFireRateIncrease = 1.0f;

    struct Case {
        bool drone;
        float y;
        int wantGap;  // frames between rockets; 0 = none fired
    };
    // With the bonus of 1 a drone fires at 1 + 1 = 2 a second, hence 32 frames; the ship's
    // launcher ignores it and stays at 64. The third case puts a drone far above the camera's
    // view.
    for (const Case& c : {Case{true, 0, 32}, Case{false, 0, 64}, Case{true, 100, 0}}) {
        Object& launcher = world.createObject("Launcher");
        launcher.setPosition({0, c.y, 0});
        // The two arms have different pointer types, so one is cast to the shared base to give the
        // conditional a single type.
        RocketLauncher* l = c.drone ? static_cast<RocketLauncher*>(&launcher.addComponent<DroneShootRocket>())
                                    : &launcher.addComponent<ShootRocket>();
        l->bullet = &rocketTpl;
        l->velocity = 3;
        l->bulletColor = Color::red();
        const std::vector<int> at =
            firingFrames(64 * 4, [&] { return countNamed("PlayerRocket(Clone)"); });
        if (c.wantGap == 0) {
            EXPECT_TRUE(at.empty()) << "held above the top edge";
            EXPECT_GT(l->timer, 0) << "but the timer keeps running";
        } else {
            ASSERT_GE(at.size(), 3u);
            for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], c.wantGap);
        }
        world.destroy(launcher);
        for (const auto& o : world.scene().objects())
            if (o->name == "PlayerRocket(Clone)") world.destroy(*o);
        // Lets the destroyed launcher and rockets leave the scene, so the next case has one
        // launcher and starts its count at zero.
        world.frame(kFrame);
    }
}

namespace {

struct RocketRig : DroneRig {
    Object* tpl = nullptr;
    RocketRig() {
        tpl = &world.createTemplate("PlayerRocket");
        // Any colour but red would do: the blink test must tell the red phase from the resting
        // colour.
        tpl->addComponent<SpriteRenderer>().color = {0.2f, 0.4f, 0.6f, 1};
        tpl->addComponent<CircleCollider>().radius = 0.1f;
        tpl->addComponent<Rigidbody>();
        tpl->addComponent<Rocket>().lifeTimer = 3;
    }
    Object& enemyAt(Vec2 p) {
        Object& e = world.createObject("Enemy");
        e.setTag(tags::Enemy);
        e.setPosition(Vec3(p));
        return e;
    }
    // Launches from the origin with the nose up. The velocity is set on the copy because the
    // template's body has none.
    Object& launch(Vec2 velocity) {
        Object& r = world.instantiate(*tpl, Vec3{0, 0, 0}, Quat::identity());
        r.getComponent<Rigidbody>()->velocity = velocity;
        return r;
    }
};

class RocketTest : public ::testing::Test, protected RocketRig {};

}  // namespace

TEST_F(RocketTest, NoEnemyWithinTwentyUnitsKeepsTheLaunchVelocity) {
    enemyAt({25, 0});
    // The rocket flies upwards, away from this enemy, so the distance only grows from 20 and never
    // comes within range during the ten frames.
    enemyAt({0, -20});  // exactly 20 is not within
    Object& rocket = launch({0, 3});
    world.frames(10, 0.02);
    EXPECT_FALSE(rocket.getComponent<Rocket>()->target);
    EXPECT_EQ(rocket.getComponent<Rigidbody>()->velocity, (Vec2{0, 3}));
    EXPECT_EQ(rocket.getComponent<Rigidbody>()->angularVelocity, 0);
}

TEST_F(RocketTest, TakesTheNearestFirstOnTiesAndSteersWithTheSpeedTerm) {
    // A 3-4-5 triangle puts this enemy and its mirror image exactly 5 units away. The rocket
    // climbs along the y axis, which keeps both distances equal, so creation order decides.
    Object& right = enemyAt({3, 4});
    enemyAt({-3, 4});  // as near: the first found is kept
    enemyAt({0, 10});
    Object& rocket = launch({0, 3});
    world.frame(0.02);
    Rocket& r = *rocket.getComponent<Rocket>();
    EXPECT_EQ(r.target.get(), &right);
    world.frame(0.02);
    // Target to the right of the nose: turn clockwise (negative spin).
    const Rigidbody& body = *rocket.getComponent<Rigidbody>();
    EXPECT_LT(body.angularVelocity, 0);
    // The speed rises as life runs out: with 3 s left it is 5 - 4 / 4 = 4, and close to zero life
    // it nears 4.75.
    EXPECT_NEAR(std::hypot(body.velocity.x, body.velocity.y), 5 - (r.lifeTimer + 1) / 4, 1e-4f);

    // Its target gone, it seeks the next one.
    world.destroy(right);
    world.frames(2, 0.02);
    ASSERT_TRUE(r.target);
    EXPECT_NE(r.target.get(), &right);
}

TEST_F(RocketTest, SpentRocketDropsItsPartsAndStopsAndOneWithoutSpriteGoes) {
    Object& rocket = launch({0, 3});
    world.createObject("Particles", &rocket);
    world.createObject("InsideGradient", &rocket);
    Rocket& r = *rocket.getComponent<Rocket>();
    // Two steps of 0.02 s use up the 0.03 s of life; the third frame leaves time for the dropped
    // parts to go.
    r.lifeTimer = 0.03f;
    world.frames(3, 0.02);
    EXPECT_EQ(r.MaxSpeed, 0);
    EXPECT_EQ(rocket.getComponent<CircleCollider>(), nullptr);
    EXPECT_EQ(rocket.childCount(), 0);
    EXPECT_EQ(rocket.getComponent<SpriteRenderer>()->color, r.startColor);
    EXPECT_FALSE(rocket.isDestroyed()) << "with a sprite, its hit animation ends it";

    tpl->getComponent<SpriteRenderer>()->setEnabled(false);
    world.destroy(*tpl->getComponent<SpriteRenderer>());
    // The sprite must be gone from the template before the next copy is made, or the copy could
    // still carry one.
    world.frame(0);
    // A handle turns false once its object is gone, whereas a plain pointer would dangle after the
    // rocket is destroyed.
    Handle<Object> bare = &launch({0, 3});
    bare->getComponent<Rocket>()->lifeTimer = 0.01f;
    world.frames(2, 0.02);
    EXPECT_FALSE(bare);
}

TEST_F(RocketTest, BlinksFromItsFirstStepWhenLittleLifeIsLeft) {
    Object& rocket = launch({0, 3});
    rocket.getComponent<Rocket>()->lifeTimer = 1.2f;
    const Color start = rocket.getComponent<SpriteRenderer>()->color;
    bool sawRed = false;
    // Sequences pile up, one a step; at 60 frames a second the red of some shows.
    for (int f = 0; f < 30; ++f) {
        // Thirty frames are 0.5 s, so 0.7 s of the 1.2 s remain and the rocket is not spent while
        // its colour is watched.
        world.frame(1.0 / 60);
        sawRed = sawRed || rocket.getComponent<SpriteRenderer>()->color == Color::red();
    }
    EXPECT_TRUE(sawRed);

    Object& calm = launch({0, 3});
    world.frames(10, 0.02);
    EXPECT_EQ(calm.getComponent<SpriteRenderer>()->color, start) << "3 s left: no blinking yet";
}
