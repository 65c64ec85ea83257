// The power-up manager: drop odds, the exploding roll, every effect, super drones, the
// floating text queue, and what it does with names it does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/magnet.h"
#include "powerups/power_up_manager.h"
#include "run/keys.h"
#include "run/player_shooting.h"
#include "run/side_border.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 64;  // a power of two: frame times add up exactly

// A ship, a manager with every template, and a pickup per enemy kind.
class PowerUps : public ::testing::Test {
protected:
    World world;
    PowerUpManager* manager = nullptr;
    Object* ship = nullptr;

    // Makes a template that the manager copies from. Templates carry the same tags as their
    // copies, yet the tag counts in these tests expect the copies alone.
    Object& tmpl(const std::string& name, const char* tag = "Untagged") {
        Object& t = world.createTemplate(name);
        t.setTag(tag);
        return t;
    }
    void SetUp() override {
        // The manager, gun, magnet and border keep their numbers in statics, so they must be reset
        // before the manager is created and started.
        resetSharedState();
        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        ship->setPosition({-2, -3, 0});
        Object& gm = world.createObject(names::GameManager);
        manager = &gm.addComponent<PowerUpManager>();
        manager->LaserDrone = &tmpl("LaserDrone", tags::Drone);
        // The templates' own names differ from the fields here: a missile drone shows up in the
        // scene as "RocketDrone(Clone)" and a bomber as "BombDrone(Clone)", which is what count()
        // has to be given.
        manager->MissileDrone = &tmpl("RocketDrone", tags::Drone);
        manager->BomberDrone = &tmpl("BombDrone", tags::Drone);
        manager->ShieldDrone = &tmpl("ShieldDrone", tags::Drone);
        manager->SuperLaserDrone = &tmpl("SuperLaserDrone", tags::Drone);
        manager->SuperMissileDrone = &tmpl("SuperRocketDrone", tags::Drone);
        manager->SuperBomberDrone = &tmpl("SuperBombDrone", tags::Drone);
        manager->SuperShieldDrone = &tmpl("SuperShieldDrone", tags::Drone);
        manager->shield = &tmpl("PlayerShield", tags::Shield);
        manager->bulletClear = &tmpl("BulletClear");
        manager->magnetParticles = &tmpl("MagnetParticles", tags::MagnetParticles);
        Object& text = tmpl("PowerUpText");
        text.addComponent<Text>();
        manager->powerUpText = &text;
        manager->explodingPlayerBullet = &tmpl("ExplodingBullets", tags::PlayerBullets);
        // Only these four kinds have an entry. Tests that need an enemy without a drop use one
        // missing from this list.
        for (const char* enemy : {"Spinners", "BombSpawnSpinners", "TankyBombSpawnSpinners", "ShieldedBombSpinners"})
            manager->EnemyNamePowerUpDictionary[enemy] = &tmpl(std::string(enemy) + "Pickup", "Pickup");
        world.frame(kFrame);  // the manager starts
    }
    // Matches the full name, "(Clone)" included. Destroyed objects can remain in the scene's list
    // until a frame has run, so they are skipped explicitly.
    int count(const std::string& name) {
        int n = 0;
        for (const auto& o : world.scene().objects())
            if (o->name == name && !o->isDestroyed()) ++n;
        return n;
    }
    int tagged(const char* tag) {
        std::vector<Object*> out;
        world.findAllWithTag(tag, out);
        return static_cast<int>(out.size());
    }
    // Kills `n` enemies of one name; returns how many dropped a pickup.
    int kill(const std::string& enemyName, int n) {
        // Counts by difference, so pickups from earlier calls may stay in the scene. No frame runs
        // in between, so all the kills happen within one.
        const int before = tagged("Pickup");
        for (int i = 0; i < n; ++i) manager->EnemyDestroyed(enemyName, {1, 2, 0});
        return tagged("Pickup") - before;
    }
    // `collected` separates a pickup taken during play from a power that is granted; only the
    // former counts towards the lifetime keys.
    void collect(const std::string& name, bool collected = true) {
        manager->PowerUpCollected(name, Color::red(), *ship, collected);
    }
};

}  // namespace

TEST_F(PowerUps, DropOddsAreDrawLessOrEqualOddsSoZeroStillDropsOnceInAHundred) {
    constexpr int kKills = 20000;
    // No upgrade bought: only a draw of 0 drops.
    const int zero = kill("Spinners(Clone)", kKills);
    // A draw from 0 to 99 succeeds when it is at most the odds, so stored 0 still gives 1 in 100:
    // about 200 drops in 20000 kills. The standard deviation is about 14, so a margin of 70 is
    // five of them and a chance failure is very rare.
    EXPECT_GT(zero, kKills / 100 - 70);
    EXPECT_LT(zero, kKills / 100 + 70);
    // The workshop's figure is the rate the run measures, not the stored 0.
    EXPECT_EQ(PowerUpManager::chancePercent(0), 1);
    EXPECT_NEAR(100.0 * zero / kKills, PowerUpManager::chancePercent(0), 0.35);
    // The lifetime key is the enemy's name in lower case followed by "destroyed", and it counts
    // kills whether or not anything dropped.
    EXPECT_EQ(world.store().getInt("spinnersdestroyed"), kKills) << "the copy's name loses \"(Clone)\"";

    world.store().setInt("SpinnersPowerUpOdds", 5);  // upgrade level 5: (5 + 1) in 100
    const int five = kill("Spinners(Clone)", kKills);
    // Expected are 1200 drops with a deviation of about 34, so 170 is again five deviations. The
    // same margin as a percentage is 170 / 20000 = 0.85.
    EXPECT_GT(five, kKills * 6 / 100 - 170);
    EXPECT_LT(five, kKills * 6 / 100 + 170);
    EXPECT_NEAR(100.0 * five / kKills, PowerUpManager::chancePercent(5), 0.85);
    // The extra one in a hundred must not push the figure past 100, and odds below zero give 0
    // rather than a negative chance.
    EXPECT_EQ(PowerUpManager::chancePercent(100), 100);
    EXPECT_EQ(PowerUpManager::chancePercent(-50), 0);

    world.store().setInt("SpinnersPowerUpOdds", 100);
    EXPECT_EQ(kill("Spinners", 200), 200) << "a name without \"Clone\" is used whole";

    // Drops land within 0.2 of the enemy, on the plane.
    std::vector<Object*> drops;
    // Collects the pickups of all three rounds; every kill was at (1, 2), so one check serves them
    // all.
    world.findAllWithTag("Pickup", drops);
    for (Object* d : drops) {
        EXPECT_LE(std::fabs(d->position().x - 1), 0.2f);
        EXPECT_LE(std::fabs(d->position().y - 2), 0.2f);
        EXPECT_EQ(d->position().z, 0.0f);
    }
}

TEST_F(PowerUps, TheThreeBombSpawningKindsAlwaysDropWhateverIsStored) {
    for (const char* enemy : {"BombSpawnSpinners(Clone)", "TankyBombSpawnSpinners(Clone)", "ShieldedBombSpinners"}) {
        // Odds of -50 would mean a chance of 0 for an ordinary enemy, so 100 drops in 100 kills
        // can only come from the rule for these kinds.
        world.store().setInt(keys::powerUpOdds(enemy), -50);
        EXPECT_EQ(kill(enemy, 100), 100) << enemy;
    }
}

TEST_F(PowerUps, AnEnemyWithoutADropEntryDropsNothingAndSaysSoOnce) {
    LogCapture log;
    // With odds of 100 each kill is sure to try for a drop, so the missing entry is met three
    // times, yet the warning is logged once.
    world.store().setInt("DartersPowerUpOdds", 100);
    EXPECT_EQ(kill("Darters(Clone)", 3), 0);
    EXPECT_EQ(world.store().getInt("dartersdestroyed"), 3) << "the kill still counts";
    EXPECT_EQ(log.count("no pickup for enemy 'Darters'"), 1);
}

TEST_F(PowerUps, MaxOddsTableAndItsFifthUpgradeLevel) {
    struct Case {
        const char* enemy;
        int max;
        int level5;
    };
    const Case cases[] = {
        {"Spinners", 6, 5},          {"Darters", 25, 25},         {"DartingSnakes", 20, 20},
        {"Snakes", 20, 20},          {"LaserFighters", 30, 30},   {"MissileFighters", 40, 40},
        {"MissileSnakes", 40, 40},   {"Bombers", 25, 25},         {"GiantSnakes", 25, 25},
        {"ShieldedSpinners", 40, 40}, {"ExplodingSpinners", 30, 30}, {"ShieldedDarters", 20, 20},
        {"Fighters", 20, 20},        {"spinners", 0, 0},          {"BombSpawnSpinners", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PowerUpManager::getMaxOdds(c.enemy), c.max) << c.enemy;
        // Integer division rounds the maximum down to a multiple of five: 6 / 5 is 1, so five
        // levels reach 5, while 25 gives 25. Names are case sensitive, so "spinners" has no
        // maximum.
        EXPECT_EQ(5 * (PowerUpManager::getMaxOdds(c.enemy) / 5), c.level5) << c.enemy;
    }
}

TEST_F(PowerUps, ExplodingEnemiesRaiseTheBurstChanceFromOneInAHundredTo9Then14) {
    constexpr int kKills = 20000;
    // Bursts are counted by tag as a difference, like the pickups in kill().
    const int before = tagged(tags::PlayerBullets);
    kill("Spinners", kKills);
    const int bursts = tagged(tags::PlayerBullets) - before;
    EXPECT_GT(bursts, kKills / 100 - 70) << "a draw of 0 fires from the first moment";
    EXPECT_LT(bursts, kKills / 100 + 70);

    collect("Exploding Enemies");
    EXPECT_FLOAT_EQ(PowerUpManager::enemiesExplodeIntoPlayerBulletsChance, 9);
    // A granted power raises the chance and the tally just like a collected one; the first adds 9
    // and the second 5.
    collect("Exploding Enemies", false);
    EXPECT_FLOAT_EQ(PowerUpManager::enemiesExplodeIntoPlayerBulletsChance, 14);
    EXPECT_EQ(PlayerShooting::explodingEnemiesCollected, 2);

    const int mid = tagged(tags::PlayerBullets);
    kill("Spinners", kKills);
    const int raised = tagged(tags::PlayerBullets) - mid;
    // A chance of 14 means 15 draws in 100 succeed: about 3000 bursts with a deviation near 50, so
    // 250 is five deviations.
    EXPECT_GT(raised, kKills * 15 / 100 - 250);
    EXPECT_LT(raised, kKills * 15 / 100 + 250);
}

TEST_F(PowerUps, EveryEffectsNumbersAndItsLifetimeKeyOnlyWhenCollected) {
    struct Case {
        const char* name;
        const char* key;
        double rate;
        float size, damage, angle, droneRate;
        int bullets, combo;
    };
    // Each row lists the full state expected after one power-up, not just the value it changes, so
    // a side effect on another number would show as well.
    const Case cases[] = {
        {"+ Damage", keys::damagecollected, 4, 0.105f, 2.25f, 8, 0, 0, 0},
        {"Faster Fire", keys::fasterfirecollected, 4 + static_cast<double>(0.4f), 0.09f, 2, 8, 0, 0, 0},
        {"+ Bullet", keys::bulletcollected, 4, 0.09f, 2, 8.2f, 0, 1, 0},
        {"Drones Faster Fire", keys::dronesfasterfirecollected, 4, 0.09f, 2, 8, 0.5f, 0, 0},
        {"Wave", keys::voidwavescreated, 4, 0.09f, 2, 8, 0, 0, 25},
        {"Shield", keys::shieldscollected, 4, 0.09f, 2, 8, 0, 0, 0},
        {"Magnet", keys::magnetscollected, 4, 0.09f, 2, 8, 0, 0, 0},
    };
    for (bool collected : {false, true}) {
        for (const Case& c : cases) {
            // The store and the gun's numbers go back to the same baseline for each row; otherwise
            // keys and increases from earlier rows would carry over.
            world.store().deleteAll();
            PlayerShooting::rateOfFire = 4;
            PlayerShooting::size = 0.09f;
            PlayerShooting::bulletDamage = 2;
            PlayerShooting::multipleBulletsAngle = 8;
            PlayerShooting::droneFireRateIncrease = 0;
            PlayerShooting::numberOfBullets = 0;
            SideBorder::comboValue = 0;
            collect(c.name, collected);
            SCOPED_TRACE(std::string(c.name) + (collected ? " collected" : " granted"));
            // The rate is a double that grows by a float 0.4 widened to double, which is slightly
            // more than 0.4. Writing the expected value as plain 4.4 would fail.
            EXPECT_DOUBLE_EQ(PlayerShooting::rateOfFire, c.rate);
            EXPECT_FLOAT_EQ(PlayerShooting::size, c.size);
            EXPECT_FLOAT_EQ(PlayerShooting::bulletDamage, c.damage);
            EXPECT_FLOAT_EQ(PlayerShooting::multipleBulletsAngle, c.angle);
            EXPECT_FLOAT_EQ(PlayerShooting::droneFireRateIncrease, c.droneRate);
            EXPECT_EQ(PlayerShooting::numberOfBullets, c.bullets);
            EXPECT_EQ(SideBorder::comboValue, c.combo);
            EXPECT_EQ(world.store().hasKey(c.key), collected);
            if (collected) {
                EXPECT_EQ(world.store().getInt(c.key), 1);
            }
        }
    }
    EXPECT_DOUBLE_EQ(4 + static_cast<double>(0.4f), 4.4000000059604645);
    // A shield rides on the ship; a wave does not.
    std::vector<Object*> shields;
    world.findAllWithTag(tags::Shield, shields);
    // One shield from each pass of the outer loop; the store is reset there but the scene is not.
    // The tally per power-up is not reset either, hence 2 for the wave.
    ASSERT_EQ(shields.size(), 2u);
    EXPECT_EQ(shields[0]->parent(), ship);
    EXPECT_EQ(shields[0]->position(), ship->position());
    EXPECT_EQ(count("BulletClear(Clone)"), 2);
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["Wave"], 2);
}

TEST_F(PowerUps, MagnetsPullHarderWithEachSetOfParticlesUpToFive) {
    // Each magnet adds 1.2 plus a third for every set of particles already present: 1.2 with none,
    // 1.2 + 1/3 with one, and 1.2 + 5/3 = 2.8667 from the sixth on, since there are never more
    // than five sets.
    const float expected[] = {1.2f, 1.5333333f, 1.8666667f, 2.2f, 2.5333333f, 2.8666667f, 2.8666667f};
    for (float step : expected) {
        const float before = Magnet::staticPull;
        collect("Magnet");
        EXPECT_NEAR(Magnet::staticPull - before, step, 1e-5f);
    }
    EXPECT_EQ(tagged(tags::MagnetParticles), 5);
    collect("Magnet", false);
    // The seven steps add up to 7 * 1.2 + 20 / 3 = 15.0667, and the granted magnet must leave that
    // as it is.
    EXPECT_NEAR(Magnet::staticPull, 15.0666667f, 1e-4f) << "a starting magnet adds no pull";
}

TEST_F(PowerUps, TheFifthDroneOfAKindMergesTheFourIntoASuperDrone) {
    for (int i = 0; i < 4; ++i) collect("Laser Drone");
    for (int i = 0; i < 4; ++i) collect("Missile Drone");
    EXPECT_EQ(count("LaserDrone(Clone)"), 4);
    // Drones arrive from far above the ship, at whole-unit offsets.
    for (const auto& o : world.scene().objects()) {
        if (o->name != "LaserDrone(Clone)") continue;
        const Vec3 p = o->position() - ship->position();
        // Offsets are whole numbers from 0 to 199 across and 2000 to 5999 up, measured from the
        // ship rather than the origin.
        EXPECT_EQ(p.x, std::floor(p.x));
        EXPECT_TRUE(p.x >= 0 && p.x <= 199 && p.y >= 2000 && p.y <= 5999) << p.x << ", " << p.y;
    }

    // Four of the kind are present when the fifth is collected, so they are destroyed and one
    // super drone comes instead of the fifth. The tally and the lifetime key still count it as an
    // ordinary laser drone.
    collect("Laser Drone");
    EXPECT_EQ(count("LaserDrone(Clone)"), 0);
    EXPECT_EQ(count("SuperLaserDrone(Clone)"), 1);
    EXPECT_EQ(count("RocketDrone(Clone)"), 4) << "kinds never merge with each other";
    EXPECT_EQ(PowerUpManager::textQueue.back().name, "Super Laser Drone");
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["Laser Drone"], 5);
    EXPECT_EQ(world.store().getInt(keys::laserdronescollected), 5);

    // Three ordinary ones and the super drone: no merge, a fourth ordinary one.
    world.frame(kFrame);
    for (int i = 0; i < 3; ++i) collect("Laser Drone");
    collect("Laser Drone");
    EXPECT_EQ(count("LaserDrone(Clone)"), 4);
    EXPECT_EQ(count("SuperLaserDrone(Clone)"), 1);
    EXPECT_EQ(PowerUpManager::textQueue.back().name, "Laser Drone");
    // The next one merges again within the same frame, never twice with the same four.
    collect("Laser Drone");
    // No frame has run since the merge, so the four old drones may still be listed. They must not
    // be counted again: this one stays an ordinary drone instead of making a third super drone.
    collect("Laser Drone");
    EXPECT_EQ(count("SuperLaserDrone(Clone)"), 2);
    EXPECT_EQ(count("LaserDrone(Clone)"), 1);
}

TEST_F(PowerUps, UnknownNamesOnlyGetTheirTextAndTally) {
    // For a kind it does not know, the merge check returns this name and creates no drone.
    EXPECT_EQ(manager->CheckSuperDrone("Hover Drone", {0, 0}), "Glitch");
    EXPECT_EQ(tagged(tags::Drone), 0);

    for (const char* name : {"Bouncing Bullets", "laser drone", "Nope"}) {
        // A value other than the default, so a change to the gun in either direction would be
        // noticed.
        PlayerShooting::numberOfBullets = 3;
        PowerUpManager::textQueue.clear();
        collect(name);
        EXPECT_EQ(PlayerShooting::numberOfBullets, 3) << name;
        EXPECT_EQ(tagged(tags::Drone), 0) << name;
        ASSERT_EQ(PowerUpManager::textQueue.size(), 1u) << name;
        EXPECT_EQ(PowerUpManager::textQueue.front().name, name);
        EXPECT_EQ(PowerUpManager::numberOfEachPowerup[name], 1) << name;
    }
}

TEST_F(PowerUps, StartingPowersChangeTheGunAndTallyButTouchNoLifetimeKey) {
    for (int i = 0; i < 3; ++i) manager->startingShipAdjustments("+ Bullet", *ship);
    manager->startingShipAdjustments("Laser Drone", *ship);
    EXPECT_EQ(PlayerShooting::numberOfBullets, 3);
    // Each "+ Bullet" widens the angle by 0.2, starting from 0 after the reset: 3 * 0.2 = 0.6.
    EXPECT_FLOAT_EQ(PlayerShooting::multipleBulletsAngle, 0.6f);
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["+ Bullet"], 3);
    EXPECT_EQ(count("LaserDrone(Clone)"), 1);
    ASSERT_EQ(PowerUpManager::textQueue.size(), 4u);
    // Starting powers go through the same text queue but in a fully transparent colour, so they
    // take their turn without being seen.
    EXPECT_EQ(PowerUpManager::textQueue.front().color, Color::clear());
    EXPECT_FALSE(world.store().hasKey(keys::bulletcollected));
    EXPECT_FALSE(world.store().hasKey(keys::laserdronescollected));
}

TEST_F(PowerUps, TextsShowOneAtATimeHalfwayToTheCentreBelowTheShip) {
    const char* names[] = {"+ Damage", "Faster Fire", "+ Bullet", "Wave", "Shield"};
    for (const char* n : names) collect(n);
    std::vector<int> shownAt;
    std::vector<Object*> texts;
    // 200 frames are 3.125 s, well over the 1.8 s that the four gaps between five texts need.
    for (int f = 1; f <= 200; ++f) {
        const int before = count("PowerUpText(Clone)");
        world.frame(kFrame);
        if (count("PowerUpText(Clone)") != before) shownAt.push_back(f);
    }
    ASSERT_EQ(shownAt.size(), 5u);
    EXPECT_EQ(shownAt.front(), 1) << "the first text comes on the next frame";
    for (size_t i = 1; i < shownAt.size(); ++i) {
        const int gap = shownAt[i] - shownAt[i - 1];
        // The gap of 28.8 frames can only end on a whole frame, so single gaps vary between 28 and
        // 29. The check on the total below makes sure the rounding does not add up.
        EXPECT_TRUE(gap == 28 || gap == 29) << gap;  // 0.45 s = 28.8 frames
    }
    EXPECT_NEAR((shownAt.back() - shownAt.front()) * kFrame, 1.8, 2 * kFrame);
    EXPECT_TRUE(PowerUpManager::textQueue.empty());

    size_t i = 0;
    for (const auto& o : world.scene().objects()) {
        if (o->name != "PowerUpText(Clone)") continue;
        const Text* t = o->getComponent<Text>();
        ASSERT_NE(t, nullptr);
        // Relies on the scene listing objects in the order they were created, which is the order
        // the powers were collected.
        EXPECT_EQ(t->text, names[i++]);
        EXPECT_EQ(t->color, Color::red());
        // The ship stands at (-2, -3): x is halved to -1, and y is 0.3 lower at -3.3.
        EXPECT_EQ(o->position(), (Vec3{-1, -3.3f, 0})) << "ship at x = -2";
    }
}

TEST_F(PowerUps, MissingTemplatesAreReportedAndTheEffectStillCounts) {
    LogCapture log;
    manager->shield = nullptr;
    manager->LaserDrone = nullptr;
    // The effect is collected twice with no template: both count in the tally and in the store,
    // but the missing field is logged once.
    collect("Shield");
    collect("Shield");
    collect("Laser Drone");
    EXPECT_EQ(tagged(tags::Shield), 0);
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["Shield"], 2);
    EXPECT_EQ(world.store().getInt(keys::shieldscollected), 2);
    EXPECT_EQ(world.store().getInt(keys::laserdronescollected), 1);
    EXPECT_EQ(log.count("shield is not set"), 1);
    EXPECT_EQ(log.count("LaserDrone is not set"), 1);
}

TEST_F(PowerUps, StartResetsTheMagnetPullAndBurstChanceButKeepsTheQueue) {
    // Values as an earlier run could leave them in the statics, so that the new manager's start
    // has something to reset.
    Magnet::staticPull = 3;
    PowerUpManager::enemiesExplodeIntoPlayerBulletsChance = 14;
    PowerUpManager::textQueue.push_back({"left over", Color::white(), {}});
    Object& next = world.createObject("NextRun");
    next.addComponent<PowerUpManager>();
    // The fixture's manager does have a text template. Left enabled, it could show the queued
    // entry itself and hide what the new one does.
    manager->setEnabled(false);
    world.frame(kFrame);
    EXPECT_EQ(Magnet::staticPull, 0);
    EXPECT_EQ(PowerUpManager::enemiesExplodeIntoPlayerBulletsChance, 0);
    EXPECT_EQ(count("PowerUpText(Clone)"), 0) << "the new manager has no text template";
    // The entry is taken off the queue even though no text object could be made, so a missing
    // template cannot hold up the texts behind it.
    EXPECT_TRUE(PowerUpManager::textQueue.empty()) << "but the left-over entry was shown";
}
