#pragma once
// Everything a power-up does: drops from destroyed enemies, the effects of pickups and of
// a ship's starting powers, super drones, and the floating names shown one at a time.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "powerups/power_up_info.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PowerUpManager : public engine::Component {
public:
    // Run-wide state.
    static inline std::map<std::string, int> numberOfEachPowerup;  // power-up name -> held this run
    static inline float enemiesExplodeIntoPlayerBulletsChance = 0;  // percent
    static inline std::deque<PowerUpInfo> textQueue;                // never cleared by a run
    static void resetStatics();

    // Settings: ordinary and super drone templates, and the effect templates.
    engine::Handle<engine::Object> LaserDrone, MissileDrone, BomberDrone, ShieldDrone;
    engine::Handle<engine::Object> SuperLaserDrone, SuperMissileDrone, SuperBomberDrone, SuperShieldDrone;
    engine::Handle<engine::Object> shield;
    engine::Handle<engine::Object> bulletClear;
    engine::Handle<engine::Object> magnetParticles;
    engine::Handle<engine::Object> powerUpText;  // needs a text component
    engine::Handle<engine::Object> explodingPlayerBullet;
    int baseChanceExplodeEnemy = 4;
    // Enemy type name -> the pickup template it drops.
    std::map<std::string, engine::Handle<engine::Object>> EnemyNamePowerUpDictionary;

    // Called once per destroyed enemy with its object's name and world position.
    void EnemyDestroyed(const std::string& enemyName, engine::Vec3 position);
    // Applies one power-up; `collected` is false for a ship's starting power (no lifetime
    // counter is touched).
    void PowerUpCollected(const std::string& powName, engine::Color powColor, engine::Object& playerShip,
                          bool collected);
    void startingShipAdjustments(const std::string& powerUpStart, engine::Object& ship);
    // Creates an ordinary drone, or merges four of the kind into a super drone; returns
    // the text to show ("Glitch" for a name that is no drone).
    std::string CheckSuperDrone(const std::string& drone, engine::Vec2 spawnLocation);
    // Shows one floating text and removes the head of the queue.
    void SpawnText(const PowerUpInfo& powerUp);
    // The highest drop odds an enemy type can be upgraded to; reads no state.
    static int getMaxOdds(const std::string& enemyName);
    // The enemy kinds that have drop odds (and so an upgrade), in the table's order.
    static std::vector<std::string> oddsKinds();

    // A drop (and an exploding spinner's diamonds) is drawn as a whole number below
    // kOddsDraws that pays when it is at most the odds: odds of k pay k + 1 times in a
    // hundred, so odds of 0 still pay once. What the workshop shows comes from here too.
    static constexpr int kOddsDraws = 100;
    static constexpr bool oddsPay(int odds, int draw) { return draw <= odds; }
    static constexpr int chancePercent(int odds) {
        return odds < 0 ? 0 : odds >= kOddsDraws - 1 ? 100 : (odds + 1) * 100 / kOddsDraws;
    }

    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PowerUpManager>& r);

private:
    engine::Object* spawn(const engine::Handle<engine::Object>& original, const char* setting, engine::Vec3 at,
                          engine::Object* parent = nullptr);
    void reportOnce(const std::string& line);

    float queueTimer = 0;
    std::vector<engine::Object*> found_;    // reused by the tag searches
    std::vector<std::string> reported_;     // content problems already logged
};

}  // namespace vorsilt
