/*
 * Re-prices the current upgrade panel every frame and shows one of three states: top level,
 * affordable or too expensive. The item is refreshed first, since its level and cost feed the
 * choices after it.
 */
#include "progression/upgrade_or_max_text.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_snap.h"
#include "progression/shop_item_upgrade.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

void UpgradeOrMaxText::onEnable() { text = getComponent<engine::Text>(); }

void UpgradeOrMaxText::onFrame() {
    engine::Object* panel = workshop::currentPanel(scroller.deref());
    if (!panel) return;
    engine::Handle<ShopItemUpgrade> item = panel->getComponent<ShopItemUpgrade>();
    item->refresh();  // the label shows what a press would charge
    const int L = item->level;
    const int P = item->cost;
    engine::Object& self = object();
    engine::Button* button = getComponent<engine::Button>();
    engine::Text& label = text.deref();

    // A level above the top (a damaged record) reads as the top.
    if (L >= ShopItemUpgrade::kMaxLevel) {
        // Returns before the price is looked at, as an item at the top level still has a cost
        // computed for one more.
        if (button) button->setEnabled(false);
        workshop::writeText(label, "Max");
        workshop::showMarks(self, {{"Upgrade", false}, {"Max", true}, {"DiamondShop", false}, {"Price", false}});
        return;
    }
    // Equality is enough: at level 2 with a base of 100 the price is 300, so 300 diamonds show
    // "Upgrade" and 299 the diamond-shop mark.
    const bool affordable = store().getInt(keys::currency) >= P;
    if (button) button->setEnabled(true);
    workshop::writeText(label, affordable ? "Upgrade" : " ");
    workshop::showMarks(self, {{"Upgrade", affordable}, {"Max", false}, {"DiamondShop", !affordable}, {"Price", true}});
    workshop::writeNumber(workshop::childText(self, "Price/Cost"), P);
}

void UpgradeOrMaxText::reflect(engine::Reflect<UpgradeOrMaxText>& r) {
    r.field("scroller", &UpgradeOrMaxText::scroller);
}

VORSILT_REGISTER(UpgradeOrMaxText);

}  // namespace vorsilt
