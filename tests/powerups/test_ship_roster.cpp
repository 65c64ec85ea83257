// The ship roster: first launch, each ship's resulting start, descriptions, the passive
// drop, the order against the gun's reset, menu models and bad names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "run/keys.h"
#include "run/player_shooting.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

// Holds the world and the templates that the tests share. gtest builds a new fixture for each
// test, so the constructor's reset also runs once per test. The pointers refer to objects owned by
// the world.
struct RosterRig {
    World world;
    Object* gameManager = nullptr;
    Object* passive[7] = {};

    RosterRig() {
        resetSharedState();
        gameManager = &world.createObject("GameManager");
        auto& pm = gameManager->addComponent<PowerUpManager>();
        auto drone = [&](const char* name) {
            Object& t = world.createTemplate(name);
            t.setTag(tags::Drone);
            return &t;
        };
        // The normal and super variants share one template, so counting clones by name gives the
        // total for a kind of drone and does not tell the variants apart.
        pm.LaserDrone = pm.SuperLaserDrone = drone("LaserDrone");
        pm.MissileDrone = pm.SuperMissileDrone = drone("RocketDrone");
        pm.BomberDrone = pm.SuperBomberDrone = drone("BombDrone");
        pm.ShieldDrone = pm.SuperShieldDrone = drone("ShieldDrone");
        Object& text = world.createTemplate("PowerUpText");
        text.addComponent<Text>();
        pm.powerUpText = &text;
        // Seven empty templates are enough here, because the tests compare the chosen passive drop
        // by pointer and never create one.
        for (int i = 0; i < 7; ++i) passive[i] = &world.createTemplate("Passive" + std::to_string(i));
    }
    // The order here fixes the passive column of the table below: 0 is Alpha, 3 is Omicron, 6 is
    // Rho. Changing one means changing the other.
    void wire(PlayerShipManager& m) {
        m.alphaPU = passive[0];
        m.betaPU = passive[1];
        m.zetaPU = passive[2];
        m.omicronPU = passive[3];
        m.IotaPU = passive[4];
        m.muPU = passive[5];
        m.RhoPU = passive[6];
    }
    // The run's ship: the roster is added before the gun, so only the execution order
    // keeps the gun's reset ahead of the starting grants.
    PlayerShipManager& runShip(const char* skin) {
        // Has to be stored before the frame below, in which the roster starts. A null skin leaves
        // the key absent, which is how a first launch looks.
        if (skin) world.store().setString(keys::shipskin, skin);
        Object& ship = world.createObject("Ship");
        ship.setTag(tags::Player);
        auto& roster = ship.addComponent<PlayerShipManager>();
        // The menu models in the tests below get neither this link, nor the Player tag, nor a gun;
        // that is the whole difference between them and a run's ship.
        roster.gameManager = gameManager;
        wire(roster);
        ship.addComponent<PlayerShooting>();
        world.frame(1.0 / 60);
        return roster;
    }
    int countNamed(const std::string& name) {
        int n = 0;
        // An object marked as destroyed can still be in the scene's list, so it has to be skipped
        // to count the living ones.
        for (const auto& o : world.scene().objects())
            if (o->name == name && !o->isDestroyed()) ++n;
        return n;
    }
};

class RosterTest : public ::testing::Test, protected RosterRig {};

constexpr double kFaster = static_cast<double>(0.4f);  // one "Faster Fire"

}  // namespace

TEST_F(RosterTest, FirstLaunchOwnsAlphaAndStartsWithItsThreeBullets) {
    runShip(nullptr);
    // Nothing was stored before the run, so both this name and the ownership mark below were
    // written by the roster itself.
    EXPECT_EQ(world.store().getString(keys::shipskin), "Alpha");
    EXPECT_EQ(world.store().getInt("Alpha"), 1);
    EXPECT_EQ(PlayerShooting::numberOfBullets, 3);
    EXPECT_NEAR(PlayerShooting::multipleBulletsAngle, 4.6f, 1e-5f);
}

TEST_F(RosterTest, EachShipStartsTheRunAsItsRowSays) {
    struct Row {
        const char* ship;
        int bullets;
        float angle;
        float damage;
        double rate;
        int laser, missile, bomb, shield;
        float droneBonus;
        int passive;
        float odds;
    };
    const Row rows[] = {
        {"Alpha", 3, 4.6f, 2, 4.0, 0, 0, 0, 0, 0, 0, 0.75f},
        {"Beta", 2, 6.4f, 2, 4.0, 0, 3, 0, 0, 0, 1, 4},
        {"Zeta", 1, 6.2f, 2, 4.0, 3, 0, 0, 0, 0, 2, 3},
        {"Omicron", 2, 7.4f, 2, 4.0, 1, 1, 2, 0, 1.0f, 3, 2},
        {"Iota", 2, 4.4f, 2, 4.0 + 3 * kFaster, 0, 0, 0, 0, 1.0f, 4, 5},
        {"Mu", 3, 4.6f, 2.25f, 4.0, 0, 0, 0, 0, 0, 5, 100},
        {"Rho", 3, 5.6f, 2.25f, 4.0, 0, 0, 0, 1, 0, 6, 0.9f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ship);
        // All rows share one world, so the statics are reset and everything but the manager is
        // destroyed between them; drones left from Beta would otherwise be counted for Zeta. The
        // store is not cleared, as runShip overwrites the skin.
        resetSharedState();
        for (const auto& o : world.scene().objects())
            if (o.get() != gameManager) world.destroy(*o);
        // A frame of zero length lets the destruction go through without moving time on before the
        // next ship is built.
        world.frame(0);
        runShip(r.ship);
        EXPECT_EQ(PlayerShooting::numberOfBullets, r.bullets);
        EXPECT_NEAR(PlayerShooting::multipleBulletsAngle, r.angle, 1e-5f);
        EXPECT_FLOAT_EQ(PlayerShooting::bulletDamage, r.damage);
        EXPECT_DOUBLE_EQ(PlayerShooting::rateOfFire, r.rate) << "the gun's reset came first";
        // Bullet size goes with damage: the two rows at 2.25 expect 0.105, and the rows still at 2
        // expect 0.09.
        EXPECT_FLOAT_EQ(PlayerShooting::size, r.damage > 2 ? 0.105f : 0.09f);
        EXPECT_FLOAT_EQ(PlayerShooting::droneFireRateIncrease, r.droneBonus);
        EXPECT_EQ(countNamed("LaserDrone(Clone)"), r.laser);
        EXPECT_EQ(countNamed("RocketDrone(Clone)"), r.missile);
        EXPECT_EQ(countNamed("BombDrone(Clone)"), r.bomb);
        EXPECT_EQ(countNamed("ShieldDrone(Clone)"), r.shield);
        EXPECT_EQ(PlayerShipManager::passivePowerUp.get(), passive[r.passive]);
        EXPECT_FLOAT_EQ(PlayerShipManager::passivePUOdds, r.odds);
    }
}

TEST_F(RosterTest, AStartingFasterFireSurvivesTheGunsResetAtRunStart) {
    // The odd value tells the outcomes apart: 5.2 is right, 4.0 would mean that the reset wiped
    // the grants, and 10.2 that no reset took place.
    PlayerShooting::rateOfFire = 9;  // left over from the last run
    runShip("Iota");                 // roster created before the gun, same frame
    EXPECT_DOUBLE_EQ(PlayerShooting::rateOfFire, 4.0 + 3 * kFaster);
    world.frames(30, 1.0 / 60);
    EXPECT_DOUBLE_EQ(PlayerShooting::rateOfFire, 4.0 + 3 * kFaster) << "nothing resets it later";
}

TEST_F(RosterTest, StartingPowersFillTheTallyButNoLifetimeCounter) {
    PowerUpManager::numberOfEachPowerup["Magnet"] = 4;  // left over from the last run
    runShip("Iota");
    // The whole map is compared, so the stale "Magnet" entry must be gone and not merely set to
    // zero.
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup,
              (std::map<std::string, int>{{"Faster Fire", 3}, {"Drones Faster Fire", 2}, {"+ Bullet", 2}}));
    for (const char* key : {keys::fasterfirecollected, keys::dronesfasterfirecollected, keys::bulletcollected})
        EXPECT_FALSE(world.store().hasKey(key)) << key;
}

TEST_F(RosterTest, DescriptionsReadAsTheWorkshopShowsThem) {
    Object& model = world.createObject("MenuShip");
    auto& roster = model.addComponent<PlayerShipManager>();
    const std::map<std::string, std::string> want = {
        {"Alpha", "All enemies have a 0.75% chance to drop a + Bullet power-up"},
        {"Beta", "All enemies have a 4% chance to drop a Missile Drone power-up"},
        {"Zeta", "All enemies have a 3% chance to drop a Laser Drone power-up"},
        {"Omicron", "All enemies have a 2% chance to drop a Drones Faster Fire power-up"},
        {"Iota", "All enemies have a 5% chance to drop a Faster Fire power-up"},
        {"Mu", "All enemies drop an extra diamond when destroyed"},
        {"Rho", "All enemies have a 0.9% chance to drop a + Damage power-up"},
    };
    for (const auto& [ship, text] : want) EXPECT_EQ(roster.ShipPowers(ship), text);
    // Asked again because the loop ended on Zeta, the last name in map order. Five entries after
    // eight calls show that each call replaces the list instead of adding to it.
    roster.ShipPowers("Omicron");
    ASSERT_EQ(roster.startPUs.size(), 5u);
    EXPECT_EQ(roster.startPUs.front(), (std::pair<std::string, int>{"Drones Faster Fire", 2}));
    EXPECT_EQ(roster.startPUs.back(), (std::pair<std::string, int>{"Bomb Drone", 2}));
}

TEST_F(RosterTest, MenuModelsListPowersButLeaveTheGunAndGrantNothing) {
    // Values that no ship starts with, so that any write to the gun by the menu model would show.
    PlayerShooting::bulletDamage = 7;
    PlayerShooting::numberOfBullets = 9;
    world.store().setString(keys::shipskin, "Beta");
    Object& model = world.createObject("MenuShip");
    auto& roster = model.addComponent<PlayerShipManager>();
    world.frame(1.0 / 60);
    EXPECT_EQ(PlayerShooting::bulletDamage, 7);
    EXPECT_EQ(PlayerShooting::numberOfBullets, 9);
    // The list holds one entry per kind of power with its count, so several drones of one kind
    // take a single entry. None of them is created here.
    EXPECT_EQ(roster.startPUs.size(), 2u);
    EXPECT_EQ(countNamed("RocketDrone(Clone)"), 0);

    // Browsing Mu in the workshop, then a run with Alpha: Alpha's passive drop.
    roster.ShipPowers("Mu");
    runShip("Alpha");
    // The menu model was never wired to the passive templates, so this pointer can only have come
    // from the run's own roster, and the odds must have moved on from Mu's 100.
    EXPECT_EQ(PlayerShipManager::passivePowerUp.get(), passive[0]);
    EXPECT_FLOAT_EQ(PlayerShipManager::passivePUOdds, 0.75f);
}

TEST_F(RosterTest, AnUnknownShipNeverCrashesAndLosesNothing) {
    Object& model = world.createObject("MenuShip");
    auto& roster = model.addComponent<PlayerShipManager>();
    // Describing a known ship first gives the next call something to disturb: the odds of 0.9 must
    // outlast the unknown name, while the list of powers must be emptied.
    roster.ShipPowers("Rho");
    EXPECT_EQ(roster.ShipPowers("Zorg"), "");
    EXPECT_TRUE(roster.startPUs.empty());
    EXPECT_NEAR(PlayerShooting::multipleBulletsAngle, 5, 1e-6f) << "left as it was";
    EXPECT_FLOAT_EQ(PlayerShipManager::passivePUOdds, 0.9f);

    LogCapture log;
    runShip("Zorg");
    EXPECT_TRUE(log.contains("\"Zorg\" is not in the roster"));
    // The fallback applies to the run alone; the stored skin is not replaced by "Alpha".
    EXPECT_EQ(world.store().getString(keys::shipskin), "Zorg") << "the record is kept";
    EXPECT_EQ(PlayerShooting::numberOfBullets, 3) << "the run is played as Alpha";
}

TEST(RosterFormat, OddsInTheirShortestDecimalForm) {
    EXPECT_EQ(PlayerShipManager::shortestDecimal(0.75f), "0.75");
    EXPECT_EQ(PlayerShipManager::shortestDecimal(4), "4");
    // As a double 0.9f is about 0.899999976, so printing all its digits would spoil the
    // description. The shortest text that stands for the same float is wanted.
    EXPECT_EQ(PlayerShipManager::shortestDecimal(0.9f), "0.9");
    EXPECT_EQ(PlayerShipManager::shortestDecimal(100), "100");
}
