/*
 * Turns a ship's name into its look, opening power-ups, fan angle and passive drop, the last three
 * read from one fixed table. At start the record supplies the name, and both that path and a later
 * change of ship end in applyShip, which fills startPUs and then passes each entry to the
 * PowerUpManager one unit at a time. The gun's base values must be in place before that, because
 * the grants add to them. The passive drop and the gun's numbers are static, so a component that
 * sets them sets them for all.
 */
#include "powerups/player_ship_manager.h"

#include <cstdio>
#include <cstdlib>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "powerups/power_up_manager.h"
#include "run/execution_order.h"
#include "run/keys.h"
#include "run/player_shooting.h"

namespace vorsilt {

namespace {

struct Grant {
    const char* name;
    int count;
};

struct ShipRow {
    const char* name;
    float angle;
    std::vector<Grant> grants;
    // A pointer to member, so that one shared table can name a handle that belongs to each
    // component; ShipPowers resolves it against its own object.
    engine::Handle<engine::Object> PlayerShipManager::*passive;
    float odds;
    const char* described;  // the power named in the description; null: the diamond text
};

// Built on the first call and never changed afterwards, so the row pointers that findShip returns
// stay valid.
const std::vector<ShipRow>& roster() {
    static const std::vector<ShipRow> rows = {
        {"Alpha", 4, {{"+ Bullet", 3}}, &PlayerShipManager::alphaPU, 0.75f, "+ Bullet"},
        {"Beta", 6, {{"Missile Drone", 3}, {"+ Bullet", 2}}, &PlayerShipManager::betaPU, 4, "Missile Drone"},
        {"Zeta", 6, {{"Laser Drone", 3}, {"+ Bullet", 1}}, &PlayerShipManager::zetaPU, 3, "Laser Drone"},
        {"Omicron",
         7,
         {{"Drones Faster Fire", 2}, {"+ Bullet", 2}, {"Laser Drone", 1}, {"Missile Drone", 1}, {"Bomb Drone", 2}},
         &PlayerShipManager::omicronPU,
         2,
         "Drones Faster Fire"},
        {"Iota", 4, {{"Faster Fire", 3}, {"Drones Faster Fire", 2}, {"+ Bullet", 2}}, &PlayerShipManager::IotaPU, 5,
         "Faster Fire"},
        {"Mu", 4, {{"+ Damage", 1}, {"+ Bullet", 3}}, &PlayerShipManager::muPU, 100, nullptr},
        {"Rho", 5, {{"+ Damage", 1}, {"Shield Drone", 1}, {"+ Bullet", 3}}, &PlayerShipManager::RhoPU, 0.9f,
         "+ Damage"},
    };
    return rows;
}

const ShipRow* findShip(const std::string& name) {
    for (const ShipRow& row : roster())
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

void PlayerShipManager::resetStatics() {
    passivePowerUp = nullptr;
    passivePUOdds = 0;
}

bool PlayerShipManager::isShip(const std::string& name) { return findShip(name) != nullptr; }

std::string PlayerShipManager::shortestDecimal(float value) {
    // The fewest decimals that read back as the same float; never an exponent for odds.
    char buf[64];
    // 0.75 prints as "1", then "0.8", then "0.75", which reads back equal and is returned; 4 is
    // done with no decimals.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) return buf;
    }
    // Reached by values that nine decimals cannot carry, such as very small ones; nine significant
    // digits are enough for a float to read back the same.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    return buf;
}

void PlayerShipManager::reflect(engine::Reflect<PlayerShipManager>& r) {
    r.field("ControllerDictionary", &PlayerShipManager::ControllerDictionary)
        .field("gameManager", &PlayerShipManager::gameManager)
        .field("alphaPU", &PlayerShipManager::alphaPU)
        .field("betaPU", &PlayerShipManager::betaPU)
        .field("muPU", &PlayerShipManager::muPU)
        .field("omicronPU", &PlayerShipManager::omicronPU)
        .field("RhoPU", &PlayerShipManager::RhoPU)
        .field("IotaPU", &PlayerShipManager::IotaPU)
        .field("zetaPU", &PlayerShipManager::zetaPU)
        .method("SkinChanged", &PlayerShipManager::SkinChanged);
}

void PlayerShipManager::onStart() {
    engine::Store& record = store();
    if (!record.hasKey(keys::shipskin)) {
        record.setString(keys::shipskin, keys::defaultShip);
        record.setInt(keys::ownership(keys::defaultShip), 1);
    }
    // Has to come before the ship is applied: Mu's "+ Damage" lifts the base 2 to 2.25, and a
    // later reset would wipe that out.
    PlayerShipDefaults();
    powerUpManager = nullptr;
    if (gameManager) {
        powerUpManager = gameManager->getComponent<PowerUpManager>();
        if (!powerUpManager)
            engine::logLine("PlayerShipManager on '" + object().path() + "': gameManager '" + gameManager->path() +
                            "' has no PowerUpManager; no starting powers");
    }
    const std::string stored = record.getString(keys::shipskin);
    if (isShip(stored)) {
        SkinChanged(stored);
    } else {
        // A damaged or newer record: play the first ship, but keep what the record says.
        engine::logLine("PlayerShipManager: the record's ship \"" + stored + "\" is not in the roster; playing \"" +
                        keys::defaultShip + "\" and leaving the record as it is");
        // Goes round SkinChanged, which would write the default over the stored name.
        applyShip(keys::defaultShip);
    }
}

void PlayerShipManager::SkinChanged(const std::string& SkinName) {
    store().setString(keys::shipskin, SkinName);
    applyShip(SkinName);
}

void PlayerShipManager::applyShip(const std::string& name) {
    if (auto* anim = getComponent<engine::Animator>()) {
        auto look = ControllerDictionary.find(name);
        if (look != ControllerDictionary.end()) anim->setOverrides(look->second);
        else engine::logLine("PlayerShipManager on '" + object().path() + "': no look for \"" + name + "\"; the look stays");
    }
    // The angle is assigned here and the grants then widen it, so the order matters: Alpha starts
    // at 4, and three "+ Bullet" at 0.2 each make it 4.6.
    ShipPowers(name);
    // Each grant adds one to this tally, so it is emptied first and then holds just the new ship's
    // powers.
    PowerUpManager::numberOfEachPowerup.clear();
    for (const auto& [power, count] : startPUs) AddNumberOfPowerup(count, power);
}

std::string PlayerShipManager::ShipPowers(const std::string& skin_Name) {
    // Emptied before the lookup, so an unknown name leaves no starting powers, while the angle and
    // the passive drop keep their earlier values.
    startPUs.clear();
    const ShipRow* row = findShip(skin_Name);
    if (!row) return "";
    for (const Grant& g : row->grants) startPUs.emplace_back(g.name, g.count);
    PlayerShooting::multipleBulletsAngle = row->angle;
    passivePowerUp = this->*(row->passive);
    passivePUOdds = row->odds;
    if (!row->described) return "All enemies drop an extra diamond when destroyed";
    return "All enemies have a " + shortestDecimal(row->odds) + "% chance to drop a " + row->described + " power-up";
}

void PlayerShipManager::PlayerShipDefaults() {
    if (!getComponent<PlayerShooting>()) return;  // menu models leave the gun alone
    PlayerShooting::bulletDamage = 2;
    PlayerShooting::rateOfFire = 4.0;
    PlayerShooting::size = 0.09f;
    PlayerShooting::numberOfBullets = 0;
    // Stands only until ShipPowers assigns the ship's own angle.
    PlayerShooting::multipleBulletsAngle = 8;
    PlayerShooting::droneFireRateIncrease = 0;
    PlayerShooting::explodingEnemiesCollected = 0;
}

void PlayerShipManager::AddNumberOfPowerup(int numPowerUp, const std::string& name) {
    PowerUpManager* manager = powerUpManager.get();
    // Without a manager, as on a menu model, nothing is granted. Otherwise there is one call per
    // unit, since the manager applies a single power-up at a time.
    if (!manager) return;
    for (int i = 0; i < numPowerUp; ++i) manager->startingShipAdjustments(name, object());
}

VORSILT_REGISTER_ORDERED(PlayerShipManager, order::PlayerShipManager);
VORSILT_SHARED_RESET(&PlayerShipManager::resetStatics);

}  // namespace vorsilt
