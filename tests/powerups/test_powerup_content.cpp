// The shipped pickup templates: each one, flown into by the ship, applies the power-up it
// is named for.
#include <gtest/gtest.h>

#include "support/shipped_game.h"

#include <string>
#include <vector>

#include "game.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/widgets/pointer.h"
#include "powerups/diamond_icon_rotate.h"
#include "powerups/power_up_collect.h"
#include "powerups/power_up_manager.h"
#include "run/stats.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

// One row drives one run of the test. powerUp is both the name the pickup's collect component must
// carry and the key under which the manager's tally is read.
struct PickupCase {
    const char* templateName;
    const char* powerUp;
    const char* makes;  // the object its effect creates, if any
};

// Rows with a null last column are judged by the tally alone. The others name the instance, which
// carries "(Clone)" after its template's name.
const PickupCase kPickups[] = {
    {"DamagePowerUp", "+ Damage", nullptr},
    {"FasterFirePowerUp", "Faster Fire", nullptr},
    {"BulletPowerUp", "+ Bullet", nullptr},
    {"DronesFasterFirePowerUp", "Drones Faster Fire", nullptr},
    {"ExplodingEnemiesPowerUp", "Exploding Enemies", nullptr},
    {"MagnetPowerUp", "Magnet", "MagnetParticles(Clone)"},
    {"ShieldPowerUp", "Shield", "ShipShield(Clone)"},
    {"WavePowerUp", "Wave", "VoidWave(Clone)"},
    {"MissileDronePowerUp", "Missile Drone", "RocketDrone(Clone)"},
    {"LaserDronePowerUp", "Laser Drone", "LaserDrone(Clone)"},
    {"BombDronePowerUp", "Bomb Drone", "BombDrone(Clone)"},
    {"ShieldDronePowerUp", "Shield Drone", "ShieldDrone(Clone)"},
};

class PickupContent : public ::testing::TestWithParam<PickupCase> {
protected:
    World world;
    Content content;

    // Tallies and statistics are static, so they are reset before the scene opens; otherwise a
    // count from an earlier case would break the checks for exactly 1.
    void SetUp() override {
        resetSharedState();
        openBareSceneWithContent(world, content);
        // A fatal assertion inside the helper only returns from the helper, so any step added
        // below this line would otherwise run on a half-opened scene.
        if (HasFatalFailure()) return;
    }
};

TEST_P(PickupContent, TheShipTakingThePickupAppliesItsPowerUp) {
    const PickupCase& c = GetParam();
    Object* original = world.findTemplate(c.templateName);
    ASSERT_NE(original, nullptr) << c.templateName;

    Object& cam = world.createObject("Main Camera");
    cam.setTag(tags::MainCamera);
    cam.addComponent<Camera>();

    // The manager as the run has it, with the shipped effect templates.
    Object& manager = world.createObject(names::GameManager);
    // This manager is created bare, so its template fields have to be filled by hand. They must be
    // set before the pickup is taken, since the effects are made from them.
    auto& pum = manager.addComponent<PowerUpManager>();
    pum.LaserDrone = world.findTemplate("LaserDrone");
    pum.MissileDrone = world.findTemplate("RocketDrone");
    pum.BomberDrone = world.findTemplate("BombDrone");
    pum.ShieldDrone = world.findTemplate("ShieldDrone");
    pum.shield = world.findTemplate("ShipShield");
    pum.bulletClear = world.findTemplate("VoidWave");
    pum.magnetParticles = world.findTemplate("MagnetParticles");
    pum.powerUpText = world.findTemplate("PowerUpText");

    Object& ship = world.createObject("Ship");
    ship.setTag(tags::Player);
    auto& shipCollider = ship.addComponent<CircleCollider>();

    Object& pickup = world.instantiate(*original, Vec3{0, 0, 0});
    auto* collect = pickup.getComponent<PowerUpCollect>();
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->powerUpName, c.powerUp);
    world.frame(1.0 / 60);

    // The handler is called directly with the ship's collider, so the result does not depend on
    // when a physics step would notice the overlap.
    collect->onTriggerEnter(shipCollider);
    // Indexing a map adds a missing key with 0, so a power-up that was never applied shows up here
    // as 0 against 1.
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup[c.powerUp], 1);
    EXPECT_EQ(Stats::powerUpsCollected, 1);
    if (c.makes) {
        EXPECT_NE(world.find(c.makes), nullptr) << c.makes;
    }
    world.frames(120, 1.0 / 60);  // its effect and sound play out without faults
    // Two seconds have passed by now. Reading the tally again catches an effect that grants its
    // power-up a second time while it plays, which would give 2.
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup[c.powerUp], 1);
}

INSTANTIATE_TEST_SUITE_P(EveryPowerUp, PickupContent, ::testing::ValuesIn(kPickups),
                         [](const ::testing::TestParamInfo<PickupCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the template name serves where "+ Damage" could not.
                             return std::string(info.param.templateName);
                         });

// In the shipped run scene a collected diamond flies to the HUD's diamond counter, not to
// the middle of the screen, and the icon plays its "Collected" animation when it lands.
TEST(DiamondContent, TheFlyingDiamondLandsOnTheHudIconAndPlaysItsAnimation) {
    resetSharedState();
    LogCapture quiet;
    World world;
    Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    world.loadScene("sc_Game");
    world.frames(2, 1.0 / 60);
    Object* icon = findPath(world, "Canvas/ScoreUI/Diamonds/Icon");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(DiamondIconRotate::thisOne.get(), nullptr) << "the HUD icon carries no DiamondIconRotate with an animator";
    const Rect onScreen = screenRectOf(*icon);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // The icon's shared position is in world units, while its rectangle is in screen pixels, so it
    // goes through the camera before the two are compared.
    const Vec3 target = cam->worldToScreenPoint({DiamondIconRotate::position.x, DiamondIconRotate::position.y, 0});
    EXPECT_TRUE(onScreen.contains({target.x, target.y})) << "target at " << target.x << ", " << target.y;

    Object* flyingTemplate = world.findTemplate("FlyingDiamond");
    ASSERT_NE(flyingTemplate, nullptr);
    // The handle turns false once the diamond is destroyed, and that is how the loop below learns
    // that it has landed.
    Handle<Object> flying = &world.instantiate(*flyingTemplate, Vec3{0, -3, 0});
    Vec3 last;
    for (int i = 0; i < 60 * 10 && flying; ++i) {
        // Taken before each frame, because the object can no longer be asked once it is gone. The
        // value kept is therefore where the last frame began, a little short of the landing point.
        last = flying->position();
        world.frame(1.0 / 60);
    }
    ASSERT_FALSE(flying) << "still flying";
    const Vec3 landed = cam->worldToScreenPoint(last);
    // The margin of two icon heights allows for that last unseen step: with the icon's y at 900
    // and a height of 40, anything above 820 passes.
    EXPECT_GT(landed.y, onScreen.y - onScreen.height * 2) << "it ended far below the icon";
    EXPECT_EQ(Stats::diamondsCollected, 1);
    world.frame(1.0 / 60);  // the animator takes the trigger on its next update
    EXPECT_TRUE(DiamondIconRotate::thisOne->isInState("Collected"));
}

}  // namespace
