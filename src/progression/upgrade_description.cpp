/*
 * Keeps the chance line and the level boxes in step with the list's current panel by rebuilding
 * both from the record on each frame that has one, so a purchase shows without a signal. onFrame
 * looks up the stored level and odds under the panel's name, writes the line and hands the level
 * to updateLevelBoxes. newPanel only empties the boxes. onCreate has to run first, since it finds
 * the label that onFrame writes to.
 */
#include "progression/upgrade_description.h"

#include <string>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "platform/widgets/scroll_snap.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_upgrade.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

namespace {
constexpr int kBoxes = ShopItemUpgrade::kMaxLevel;
constexpr const char* kExplodingSpinners = "ExplodingSpinners";
}  // namespace

void UpgradeDescription::onCreate() { text_ = getComponent<engine::Text>(); }

void UpgradeDescription::onFrame() {
    engine::Object* panel = workshop::currentPanel(scroller.deref());
    if (!panel) return;
    const std::string& N = panel->name;
    information = panel->getComponent<ShopItemUpgrade>();
    const engine::Store& record = store();
    level = ShopItemUpgrade::storedLevel(record, N);
    const int odds = record.getInt(keys::powerUpOdds(N));

    // The chance the run really draws with (odds of 0 still pay one in a hundred), not the
    // stored odds themselves.
    std::string line = "Level " + std::to_string(level) + ": \n" + std::to_string(PowerUpManager::chancePercent(odds));
    if (N == kExplodingSpinners) line += "% odds to spawn diamonds on hit and a powerup from Exploding Spinners";
    else line += "% chance to spawn powerup from " + information->enemyName;
    workshop::writeText(text_.deref(), line);
    updateLevelBoxes(level);
}

void UpgradeDescription::newPanel() {
    for (int box = 0; box < kBoxes; ++box) showFill(box, false);
}

// Filled boxes 0..level-1, empty the rest.
void UpgradeDescription::updateLevelBoxes(int currentLevel) {
    // At level 2 this empties boxes 4, 3 and 2, and the loop below fills 0 and 1. At level 5 there
    // is nothing to empty. The box >= 0 test stops a negative level from running past the first
    // box.
    if (currentLevel <= kBoxes - 1)
        for (int box = kBoxes - 1; box >= currentLevel && box >= 0; --box) showFill(box, false);
    for (int box = 0; box < currentLevel && box < kBoxes; ++box) showFill(box, true);
}

// Raises when the box or its fill is missing, so content with fewer than five boxes fails with the
// box's number and the parent's path.
void UpgradeDescription::showFill(int box, bool on) {
    engine::Object* boxObject = levelBoxes->child(box);
    engine::Object* fill = boxObject ? boxObject->child(0) : nullptr;
    if (!fill) throw engine::MissingReference("level box " + std::to_string(box) + " or its fill under " +
                                              levelBoxes->path());
    fill->setActive(on);
}

void UpgradeDescription::reflect(engine::Reflect<UpgradeDescription>& r) {
    r.field("scroller", &UpgradeDescription::scroller)
        .field("levelBoxes", &UpgradeDescription::levelBoxes)
        .method("newPanel", &UpgradeDescription::newPanel)
        .method("updateLevelBoxes", &UpgradeDescription::updateLevelBoxes);
}

VORSILT_REGISTER(UpgradeDescription);

}  // namespace vorsilt
