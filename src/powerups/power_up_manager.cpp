/*
 * Decides what a destroyed enemy leaves behind and applies each power-up, whether picked up or
 * granted by a ship. EnemyDestroyed counts the kill, draws for a drop and draws again for an
 * explosion. PowerUpCollected goes by the power-up's name: it changes the gun's shared numbers,
 * creates an object from a template or goes through CheckSuperDrone, then queues a floating text
 * and raises the tally. onFrame empties that queue through SpawnText, one text at a time. A
 * template that is not set is logged once, and the rest of the effect still happens.
 */
#include "powerups/power_up_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "powerups/magnet.h"
#include "run/keys.h"
#include "run/player_shooting.h"
#include "run/side_border.h"
#include "run/tags.h"

namespace vorsilt {

namespace {

// Stored counters are 32-bit and wrap rather than overflow.
void increment(engine::Store& store, const std::string& key) {
    // Adding as unsigned is what makes the wrap well defined: 2147483647 plus one is stored as
    // -2147483648.
    store.setInt(key, static_cast<int32_t>(static_cast<uint32_t>(store.getInt(key)) + 1u));
}

// Expects the name without its copy suffix. The odds of 100 given to these enemies pay on every
// draw, as draws end at 99.
bool alwaysDrops(const std::string& enemy) {
    return enemy == "BombSpawnSpinners" || enemy == "TankyBombSpawnSpinners" || enemy == "ShieldedBombSpinners";
}

struct DroneRow {
    const char* name;
    // Has to equal the name a created copy carries; otherwise CheckSuperDrone would count none and
    // never merge.
    const char* counted;  // copy name of an ordinary drone of the kind
    engine::Handle<engine::Object> PowerUpManager::*ordinary;
    engine::Handle<engine::Object> PowerUpManager::*super;
    const char* ordinarySetting;
    const char* superSetting;
};
constexpr DroneRow kDrones[] = {
    {"Missile Drone", "RocketDrone(Clone)", &PowerUpManager::MissileDrone, &PowerUpManager::SuperMissileDrone,
     "MissileDrone", "SuperMissileDrone"},
    {"Laser Drone", "LaserDrone(Clone)", &PowerUpManager::LaserDrone, &PowerUpManager::SuperLaserDrone, "LaserDrone",
     "SuperLaserDrone"},
    {"Bomb Drone", "BombDrone(Clone)", &PowerUpManager::BomberDrone, &PowerUpManager::SuperBomberDrone, "BomberDrone",
     "SuperBomberDrone"},
    {"Shield Drone", "ShieldDrone(Clone)", &PowerUpManager::ShieldDrone, &PowerUpManager::SuperShieldDrone,
     "ShieldDrone", "SuperShieldDrone"},
};

// Power-up name -> lifetime counter raised when it is collected in play.
struct CounterRow {
    const char* name;
    const char* key;
};
constexpr CounterRow kCounters[] = {
    {"+ Damage", keys::damagecollected},
    {"Faster Fire", keys::fasterfirecollected},
    {"+ Bullet", keys::bulletcollected},
    {"Drones Faster Fire", keys::dronesfasterfirecollected},
    {"Exploding Enemies", keys::explodingenemiescollected},
    {"Magnet", keys::magnetscollected},
    {"Shield", keys::shieldscollected},
    {"Wave", keys::voidwavescreated},
    {"Missile Drone", keys::missiledronescollected},
    {"Laser Drone", keys::laserdronescollected},
    {"Bomb Drone", keys::bomberdronescollected},
    {"Shield Drone", keys::shielddronescollected},
};

struct MaxOddsRow {
    const char* enemy;
    // Read the way oddsPay does: 25 pays on draws 0 to 25, which is 26 in a hundred.
    int odds;
};
constexpr MaxOddsRow kMaxOdds[] = {
    {"Spinners", 6},          {"Darters", 25},          {"DartingSnakes", 20},     {"Snakes", 20},
    {"LaserFighters", 30},    {"MissileFighters", 40},  {"MissileSnakes", 40},     {"Bombers", 25},
    {"GiantSnakes", 25},      {"ShieldedSpinners", 40}, {"ExplodingSpinners", 30}, {"ShieldedDarters", 20},
    {"Fighters", 20},
};

// Seconds from one floating text to the next.
constexpr float kTextSpacing = 0.45f;

}  // namespace

void PowerUpManager::resetStatics() {
    numberOfEachPowerup.clear();
    enemiesExplodeIntoPlayerBulletsChance = 0;
    textQueue.clear();
}

void PowerUpManager::reflect(engine::Reflect<PowerUpManager>& r) {
    r.field("LaserDrone", &PowerUpManager::LaserDrone)
        .field("MissileDrone", &PowerUpManager::MissileDrone)
        .field("BomberDrone", &PowerUpManager::BomberDrone)
        .field("ShieldDrone", &PowerUpManager::ShieldDrone)
        .field("SuperLaserDrone", &PowerUpManager::SuperLaserDrone)
        .field("SuperMissileDrone", &PowerUpManager::SuperMissileDrone)
        .field("SuperBomberDrone", &PowerUpManager::SuperBomberDrone)
        .field("SuperShieldDrone", &PowerUpManager::SuperShieldDrone)
        .field("shield", &PowerUpManager::shield)
        .field("bulletClear", &PowerUpManager::bulletClear)
        .field("magnetParticles", &PowerUpManager::magnetParticles)
        .field("powerUpText", &PowerUpManager::powerUpText)
        .field("explodingPlayerBullet", &PowerUpManager::explodingPlayerBullet)
        .field("baseChanceExplodeEnemy", &PowerUpManager::baseChanceExplodeEnemy)
        .field("EnemyNamePowerUpDictionary", &PowerUpManager::EnemyNamePowerUpDictionary);
}

// Leaves the tally and the waiting texts alone; PlayerShipManager::applyShip empties the tally.
void PowerUpManager::onStart() {
    Magnet::staticPull = 0;
    enemiesExplodeIntoPlayerBulletsChance = 0;
    found_.reserve(32);
}

void PowerUpManager::reportOnce(const std::string& line) {
    // Compares the whole line, so the same fault with another enemy's name is still logged.
    if (std::find(reported_.begin(), reported_.end(), line) != reported_.end()) return;
    reported_.push_back(line);
    engine::logLine(line);
}

// A missing template is a content fault: say so once and carry on with the rest of the
// effect, so a pickup's numbers and tally are never lost to it.
engine::Object* PowerUpManager::spawn(const engine::Handle<engine::Object>& original, const char* setting,
                                      engine::Vec3 at, engine::Object* parent) {
    engine::Object* o = original.get();
    if (!o) {
        reportOnce("PowerUpManager on '" + object().path() + "': " + setting + " is not set; nothing was created");
        return nullptr;
    }
    return &world().instantiate(*o, at, engine::Quat::identity(), parent);
}

void PowerUpManager::EnemyDestroyed(const std::string& enemyName, engine::Vec3 position) {
    const std::string name = keys::withoutClone(enemyName);
    engine::Store& record = store();
    increment(record, keys::killCounter(enemyName));

    // The stored odds are looked up by the name as it came; the bare name serves the fixed list
    // and the dictionary.
    const int odds = alwaysDrops(name) ? 100 : record.getInt(keys::powerUpOdds(enemyName));
    const int draw = random().range(0, kOddsDraws);
    if (oddsPay(odds, draw)) {
        // Both offsets are drawn before the lookup, so a missing pickup uses up as many random
        // numbers here as a present one.
        const float dy = random().range(-0.2f, 0.2f);
        const float dx = random().range(-0.2f, 0.2f);
        auto it = EnemyNamePowerUpDictionary.find(name);
        if (it == EnemyNamePowerUpDictionary.end() || !it->second)
            reportOnce("PowerUpManager on '" + object().path() + "': no pickup for enemy '" + name +
                       "' in EnemyNamePowerUpDictionary; it drops nothing");
        else
            world().instantiate(*it->second, engine::Vec3{position.x + dx, position.y + dy, 0}, engine::Quat::identity());
    }

    // A separate draw from the one for the pickup, so an enemy can leave both. A chance of 4.5
    // pays on draws 0 to 4.
    if (enemiesExplodeIntoPlayerBulletsChance >= static_cast<float>(random().range(0, 100)))
        spawn(explodingPlayerBullet, "explodingPlayerBullet", position);
}

void PowerUpManager::PowerUpCollected(const std::string& powName, engine::Color powColor, engine::Object& playerShip,
                                      bool collected) {
    const engine::Vec3 P = playerShip.position();
    // Drawn for every power-up though only drones use the spot, 0 to 199 right of the ship and
    // 2000 to 5999 above it; moving the draws into the drone branch would shift the random
    // sequence.
    const int a = random().range(0, 200);
    const int b = random().range(2000, 6000);
    const engine::Vec2 droneSpawn{P.x + static_cast<float>(a), P.y + static_cast<float>(b)};
    std::string shown = powName;

    if (powName == "+ Damage") {
        PlayerShooting::bulletDamage += 0.25f;
        PlayerShooting::size += 0.015f;
    } else if (powName == "Faster Fire") {
        // Adds the float's value, about 0.400000006; a plain 0.4 would give slightly different
        // rates.
        PlayerShooting::rateOfFire += static_cast<double>(0.4f);
    } else if (powName == "+ Bullet") {
        PlayerShooting::numberOfBullets += 1;
        PlayerShooting::multipleBulletsAngle += 0.2f;
    } else if (powName == "Drones Faster Fire") {
        PlayerShooting::droneFireRateIncrease += 0.5f;
    } else if (powName == "Exploding Enemies") {
        PlayerShooting::explodingEnemiesCollected += 1;
        enemiesExplodeIntoPlayerBulletsChance = PlayerShooting::SetExplodingBulletsChance(baseChanceExplodeEnemy);
    } else if (powName == "Magnet") {
        found_.clear();
        world().findAllWithTag(tags::MagnetParticles, found_);
        // Counted before the new one is created. With 0 present a collected Magnet adds 1.2 to the
        // pull, with 3 it adds 2.2; from 5 on no more particles are made, but the pull still
        // grows.
        const int n = static_cast<int>(found_.size());
        if (n <= 4) spawn(magnetParticles, "magnetParticles", P);
        if (collected) Magnet::staticPull += static_cast<float>(n) / 3.0f + 1.2f;
    } else if (powName == "Shield") {
        spawn(shield, "shield", P, &playerShip);
    } else if (powName == "Wave") {
        spawn(bulletClear, "bulletClear", P);
        SideBorder::comboValue += 25;
    } else if (powName == "Missile Drone" || powName == "Laser Drone" || powName == "Bomb Drone" ||
               powName == "Shield Drone") {
        // May come back as "Super Missile Drone", which changes the text but not the tally, kept
        // under the ordinary name.
        shown = CheckSuperDrone(powName, droneSpawn);
    }
    // "Bouncing Bullets" and unknown names have no effect of their own.

    if (collected)
        for (const CounterRow& row : kCounters)
            if (powName == row.name) increment(store(), row.key);

    // Starting powers are queued too: their clear colour keeps the text unseen, but each still
    // takes its turn of 0.45 seconds.
    textQueue.push_back({shown, powColor, P});
    numberOfEachPowerup[powName] += 1;
}

void PowerUpManager::startingShipAdjustments(const std::string& powerUpStart, engine::Object& ship) {
    // Passing false also keeps a starting Magnet from adding pull.
    PowerUpCollected(powerUpStart, engine::Color::clear(), ship, false);
}

std::string PowerUpManager::CheckSuperDrone(const std::string& drone, engine::Vec2 spawnLocation) {
    const DroneRow* row = nullptr;
    for (const DroneRow& d : kDrones)
        if (drone == d.name) row = &d;
    if (!row) return "Glitch";

    // Drones already merged this frame are on their way out and do not merge again.
    found_.clear();
    world().findAllWithTag(tags::Drone, found_);
    // The tag covers all kinds of drone, so only copies with this row's name are kept, for example
    // "LaserDrone(Clone)".
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [row](const engine::Object* o) { return o->name != row->counted; }),
                 found_.end());
    const engine::Vec3 at{spawnLocation.x, spawnLocation.y, 0};
    // More than three means at least four are already out: if none is lost, the first four pickups
    // of a kind each add a drone, and the fifth swaps those four for one super drone.
    if (found_.size() > 3) {
        spawn(this->*row->super, row->superSetting, at);
        for (engine::Object* o : found_) world().destroy(*o);
        return "Super " + drone;
    }
    spawn(this->*row->ordinary, row->ordinarySetting, at);
    return drone;
}

void PowerUpManager::SpawnText(const PowerUpInfo& powerUp) {
    const PowerUpInfo info = powerUp;  // the head of the queue, removed below
    // Added rather than assigned, so a late frame is made up: from -0.01 the timer goes to 0.44.
    queueTimer += kTextSpacing;
    // Halves the distance from x = 0: 4 becomes 2 and -4 becomes -2.
    const float x = info.location.x + std::fabs(info.location.x) * (info.location.x < 0 ? 0.5f : -0.5f);
    if (engine::Object* text = spawn(powerUpText, "powerUpText", engine::Vec3{x, info.location.y - 0.3f, 0})) {
        if (auto* t = text->getComponentInChildren<engine::Text>(true)) {
            t->setText(info.name);
            t->color = info.color;
        } else {
            reportOnce("PowerUpManager on '" + object().path() + "': powerUpText has no text component");
        }
    }
    // Done even when no text could be created, so a missing template cannot hold up the queue.
    if (!textQueue.empty()) textQueue.pop_front();
}

void PowerUpManager::onFrame() {
    // Stops once below zero; otherwise a long idle spell would build up a debt, and later texts
    // would come out a frame apart.
    if (queueTimer >= 0) queueTimer -= time().deltaTime;
    if (!textQueue.empty() && queueTimer < 0) SpawnText(textQueue.front());
}

int PowerUpManager::getMaxOdds(const std::string& enemyName) {
    for (const MaxOddsRow& row : kMaxOdds)
        if (enemyName == row.enemy) return row.odds;
    // A name outside the table has no odds to raise.
    return 0;
}

std::vector<std::string> PowerUpManager::oddsKinds() {
    std::vector<std::string> kinds;
    for (const MaxOddsRow& row : kMaxOdds) kinds.emplace_back(row.enemy);
    return kinds;
}

VORSILT_REGISTER(PowerUpManager);
VORSILT_SHARED_RESET(&PowerUpManager::resetStatics);

}  // namespace vorsilt
