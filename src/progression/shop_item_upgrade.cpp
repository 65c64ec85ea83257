/*
 * Derives an upgrade panel's level and next price from the record, level first because updateCost
 * multiplies by it; nothing here writes the record.
 */
#include "progression/shop_item_upgrade.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

// With initialCost 100, level 0 costs 100 and level 3 costs 400; level 5 still yields 600 though
// no level follows it.
void ShopItemUpgrade::updateCost() { cost = level * initialCost + initialCost; }

int ShopItemUpgrade::storedLevel(const engine::Store& record, const std::string& panelName, bool report) {
    const std::string key = keys::upgradeLevel(panelName);
    const int stored = record.getInt(key);
    if (stored >= 0 && stored <= kMaxLevel) return stored;
    // Pulled to the nearer end: -2 reads as 0 and 9 as 5, while the record keeps its value.
    const int read = stored < 0 ? 0 : kMaxLevel;
    if (report)
        engine::logLine("Upgrade level " + key + " = " + std::to_string(stored) + " is out of range; read as " +
                        std::to_string(read) + ".");
    return read;
}

void ShopItemUpgrade::refresh() {
    level = storedLevel(store(), name());
    updateCost();
}

void ShopItemUpgrade::onCreate() {
    level = storedLevel(store(), name(), true);
    updateCost();
}

void ShopItemUpgrade::reflect(engine::Reflect<ShopItemUpgrade>& r) {
    r.field("initialCost", &ShopItemUpgrade::initialCost).nonNegative()
        .field("description", &ShopItemUpgrade::description)
        .field("enemyName", &ShopItemUpgrade::enemyName)
        .method("updateCost", &ShopItemUpgrade::updateCost);
}

VORSILT_REGISTER(ShopItemUpgrade);

}  // namespace vorsilt
