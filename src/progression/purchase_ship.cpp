#include "progression/purchase_ship.h"

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/scroll_snap.h"
#include "powerups/player_ship_manager.h"
#include "progression/shop_item_ship.h"
#include "progression/workshop_list.h"
#include "run/keys.h"
#include "run/show_object.h"

namespace vorsilt {

void PurchaseShip::onCreate() { source = getComponent<engine::AudioSource>(); }

void PurchaseShip::onEnable() { initPanelSet = false; }

void PurchaseShip::onFrame() {
    if (!initPanelSet && ScrollSnapper->panelCount() > 0) setInitPanel();
}

// The tab opens on the equipped ship at once; a stored ship that names no panel leaves the
// list where it is, and the next frame looks again.
void PurchaseShip::setInitPanel() {
    if (workshop::jumpToPanelNamed(ScrollSnapper.deref(), store().getString(keys::shipskin))) initPanelSet = true;
}

void PurchaseShip::UpdateShip() {
    engine::Object* panel = workshop::currentPanel(ScrollSnapper.deref());
    if (!panel) return;
    const std::string ship = panel->name;
    if (!store().hasKey(keys::ownership(ship))) {
        engine::Handle<ShopItemShip> item = panel->getComponent<ShopItemShip>();
        CheckoutPurchase(ship, item->cost);
        return;
    }
    equip(ship);
}

void PurchaseShip::CheckoutPurchase(const std::string& ship, int price) {
    engine::Store& record = store();
    if (record.getInt(keys::currency) < price) {
        showObject(diamondShop, true);
        return;
    }
    if (source) source->Play();
    record.setInt(keys::ownership(ship), 1);
    equip(ship);
    record.addInt(keys::currency, -price);
    record.markDurable();
}

// Equipping stores the choice first; a display without its roster is reported but does not
// stop the purchase that asked for it from being paid for.
void PurchaseShip::equip(const std::string& ship) {
    store().setString(keys::shipskin, ship);
    PlayerShipManager* roster = playerShip ? playerShip->getComponent<PlayerShipManager>() : nullptr;
    if (!roster) {
        engine::logLine("PurchaseShip: no ship roster on playerShip; " + ship + " is equipped but not shown.");
        return;
    }
    roster->SkinChanged(ship);
}

void PurchaseShip::reflect(engine::Reflect<PurchaseShip>& r) {
    r.field("ScrollSnapper", &PurchaseShip::ScrollSnapper)
        .field("playerShip", &PurchaseShip::playerShip)
        .field("diamondShop", &PurchaseShip::diamondShop)
        .method("UpdateShip", &PurchaseShip::UpdateShip)
        .method("setInitPanel", &PurchaseShip::setInitPanel);
}

VORSILT_REGISTER(PurchaseShip);

}  // namespace vorsilt
