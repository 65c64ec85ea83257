/*
 * Watches the ship list and rebuilds the power-up icons when its current panel changes. The
 * panel's name is the ship's name: the roster gives the description and the starting counts for
 * it, and each count switches on and labels the icon child of the same name. The icons left
 * visible are then spread evenly around the centre.
 */
#include "progression/power_up_icon_layout_shop.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_snap.h"
#include "powerups/player_ship_manager.h"
#include "progression/workshop_list.h"

namespace vorsilt {

void PowerUpIconLayoutShop::onCreate() {
    if (playership) shipInfo = playership->getComponent<PlayerShipManager>();
}

// No panel has index -1, so the first frame after enabling rebuilds the icons even if the list has
// not moved.
void PowerUpIconLayoutShop::onEnable() { shownPanel_ = -1; }

void PowerUpIconLayoutShop::onFrame() {
    engine::ScrollSnap& list = scroller.deref();
    if (list.panelCount() < 1 || list.currentPanel() == shownPanel_) return;
    shownPanel_ = list.currentPanel();
    UpdateIcons();
}

// Browsing a ship also sets its run-wide passive values; a run applies the equipped ship's
// values again when it starts, so nothing of the browsing reaches play.
void PowerUpIconLayoutShop::UpdateIcons() {
    engine::Object* panel = workshop::currentPanel(scroller.deref());
    if (!panel) return;
    powerUpDictionary.clear();
    shown_.clear();
    // The loop below visits just the names in the new ship's dictionary; without this, icons of
    // the previous ship could stay visible.
    for (engine::Object* icon : object().children()) icon->setActive(false);

    PlayerShipManager& roster = shipInfo.deref();
    workshop::writeText(shipDescription.deref(), roster.ShipPowers(panel->name));
    // Read after ShipPowers has been called for this ship, and copied so the loop works on the
    // component's own dictionary.
    powerUpDictionary = roster.startPUs;
    for (const auto& [name, count] : powerUpDictionary) {
        // Skipped before the child lookup, so "Wave" needs no icon under this object.
        if (name == "Wave") continue;
        engine::Object& icon = workshop::requiredChild(object(), name);
        if (count < 1) {
            icon.setActive(false);
            continue;
        }
        icon.setActive(true);
        shown_.push_back(&icon);
        // A count of 3 reads "x3"; a single one gets an empty label, which also clears a number
        // left by another ship.
        workshop::writeText(workshop::childText(icon, "Text"), count >= 2 ? "x" + std::to_string(count) : "");
    }
    layOut(shown_);
}

void PowerUpIconLayoutShop::layOut(const std::vector<engine::Object*>& shown) const {
    // A spacing of zero or less keeps the icons where content placed them. The empty test also
    // matters for the next line, where size() - 1 is unsigned and would wrap.
    if (iconSpacing <= 0 || shown.empty()) return;
    // Half the row's width to the left: three icons at spacing 100 land at -100, 0 and 100, two at
    // -50 and 50, and one at 0.
    const float first = -iconSpacing * static_cast<float>(shown.size() - 1) / 2;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (auto* rect = shown[i]->getComponent<engine::RectTransform>())
            rect->anchoredPosition.x = first + iconSpacing * static_cast<float>(i);
}

void PowerUpIconLayoutShop::reflect(engine::Reflect<PowerUpIconLayoutShop>& r) {
    r.field("playership", &PowerUpIconLayoutShop::playership)
        .field("shipDescription", &PowerUpIconLayoutShop::shipDescription)
        .field("scroller", &PowerUpIconLayoutShop::scroller)
        .field("iconSpacing", &PowerUpIconLayoutShop::iconSpacing)
        .method("UpdateIcons", &PowerUpIconLayoutShop::UpdateIcons);
}

VORSILT_REGISTER(PowerUpIconLayoutShop);

}  // namespace vorsilt
