/*
 * Turns the current panel's name and the saved record into one of four button states. onFrame
 * polls the list position and the record's revision, and calls newPanel only when either has
 * moved. newPanel tests equipped first, then owned, then affordable, so each later branch can rely
 * on the earlier tests having failed.
 */
#include "progression/select_or_purchase_text.h"

#include "platform/animation.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_snap.h"
#include "progression/shop_item_profile.h"
#include "progression/shop_item_ship.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

namespace {

// A theme panel is priced by its theme item even when it also carries a ship item.
int priceOf(const engine::Object& panel) {
    if (auto* theme = panel.getComponent<ShopItemProfile>()) return theme->cost;
    engine::Handle<ShopItemShip> ship = panel.getComponent<ShopItemShip>();
    return ship->cost;
}

}  // namespace

void SelectOrPurchaseText::onCreate() { text = getComponent<engine::Text>(); }

// No panel has index -1, so the next frame redraws even if nothing changed while this was
// disabled.
void SelectOrPurchaseText::onEnable() { shownPanel_ = -1; }

void SelectOrPurchaseText::onFrame() {
    engine::ScrollSnap& list = scroller.deref();
    if (list.panelCount() < 1) return;
    const std::uint64_t revision = store().revision();
    if (list.currentPanel() == shownPanel_ && revision == shownRevision_) return;
    // Both values are stored before newPanel runs, so if a missing child raises there, the refresh
    // is not retried every frame but waits for the next change.
    shownPanel_ = list.currentPanel();
    shownRevision_ = revision;
    newPanel();
}

void SelectOrPurchaseText::newPanel() {
    engine::Object* panel = workshop::currentPanel(scroller.deref());
    if (!panel) return;
    const engine::Store& record = store();
    const std::string& P = panel->name;
    engine::Object& self = object();
    engine::Text& label = text.deref();
    engine::Button* button = getComponent<engine::Button>();

    if (P == record.getString(keys::theme) || P == record.getString(keys::shipskin)) {
        if (button) button->setEnabled(false);
        workshop::writeText(label, "Equipped");
        workshop::showMarks(self, {{"Button", false}, {"Selected", true}, {"Price", false}, {"DiamondShop", false}});
        if (auto* animator = panel->getComponent<engine::Animator>()) animator->setTrigger("Selected");
        return;
    }
    if (button) button->setEnabled(true);
    // Starts from the owned look with the price hidden; the branches below only add marks to it.
    workshop::showMarks(self, {{"Button", true}, {"Selected", false}, {"Price", false}, {"DiamondShop", false}});

    if (record.hasKey(keys::ownership(P))) {
        workshop::writeText(label, "Select");
        return;
    }
    cost = priceOf(*panel);
    workshop::writeNumber(workshop::childText(self, "Price/Cost"), cost);
    workshop::showChild(self, "Price", true);
    // A balance equal to the price is enough: 50 diamonds buy a panel priced 50, while 49 leave
    // the label empty and show the diamond-shop mark.
    if (record.getInt(keys::currency) < cost) {
        workshop::writeText(label, "");
        workshop::showChild(self, "DiamondShop", true);
        return;
    }
    workshop::writeText(label, "Buy");
}

void SelectOrPurchaseText::reflect(engine::Reflect<SelectOrPurchaseText>& r) {
    r.field("scroller", &SelectOrPurchaseText::scroller).method("newPanel", &SelectOrPurchaseText::newPanel);
}

VORSILT_REGISTER(SelectOrPurchaseText);

}  // namespace vorsilt
