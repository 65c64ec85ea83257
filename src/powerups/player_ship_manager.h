#pragma once
// The seven ships: each one's look, starting powers, fan angle and passive drop. On the
// run's ship it resets the gun and grants the chosen ship's starting powers; on a menu
// model it only changes the look and answers the workshop's questions.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PowerUpManager;

class PlayerShipManager : public engine::Component {
public:
    // Run-wide: what every destroyed enemy may drop because of the chosen ship.
    static inline engine::Handle<engine::Object> passivePowerUp;
    static inline float passivePUOdds = 0;  // percent
    static void resetStatics();

    // Ship name -> animation override set (the ship's look); its keys list the ships.
    std::map<std::string, std::string> ControllerDictionary;
    engine::Handle<engine::Object> gameManager;  // carries the PowerUpManager; unset on menu models
    engine::Handle<PowerUpManager> powerUpManager;
    engine::Handle<engine::Object> alphaPU, betaPU, muPU, omicronPU, RhoPU, IotaPU, zetaPU;
    // The current ship's starting powers, in the order they are granted.
    std::vector<std::pair<std::string, int>> startPUs;

    // Makes `SkinName` the current ship: stores it, changes the look, sets its powers and
    // grants its starting powers (in a run).
    void SkinChanged(const std::string& SkinName);
    // Sets the ship's starting list, fan angle and passive drop; returns its description
    // ("" and no change for a name outside the roster).
    std::string ShipPowers(const std::string& skin_Name);
    // The gun's base values; only on the object that carries the gun.
    void PlayerShipDefaults();
    void AddNumberOfPowerup(int numPowerUp, const std::string& name);

    static bool isShip(const std::string& name);
    // The odds as the descriptions write them: the shortest decimal form (0.75, 4, 0.9).
    static std::string shortestDecimal(float value);

    void onStart() override;
    static void reflect(engine::Reflect<PlayerShipManager>& r);

private:
    void applyShip(const std::string& name);
};

}  // namespace vorsilt
