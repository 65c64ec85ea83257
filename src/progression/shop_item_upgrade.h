#pragma once
// One upgrade panel: the enemy kind it raises (the panel's object name), its level and the
// price of the next level.
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Store;
}

namespace vorsilt {

class ShopItemUpgrade : public engine::Component {
public:
    static constexpr int kMaxLevel = 5;

    int initialCost = 100;  // price of the first level; every price is a multiple of it
    int cost = 0;           // price of the next level
    int level = 0;          // loaded from the record when created
    std::string description;
    std::string enemyName;  // the enemy kind as the chance line names it

    void updateCost();
    // Reads the level from the record again and prices the next one. The record can change
    // under a live panel (a reset on the settings screen), and a press must never charge or
    // write a level from before that.
    void refresh();
    // The stored level of `panelName`, read as 0..5: a damaged record can hold anything, and
    // a level outside that range would price the next level at nothing or less. `report`
    // logs such a value (once, when a panel is created, not on every frame that reads it).
    static int storedLevel(const engine::Store& record, const std::string& panelName, bool report = false);

    void onCreate() override;
    static void reflect(engine::Reflect<ShopItemUpgrade>& r);
};

}  // namespace vorsilt
