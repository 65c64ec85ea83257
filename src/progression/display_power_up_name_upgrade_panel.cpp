/*
 * Each frame takes the scroll list's current panel, switches its name label on and copies the
 * description of its upgrade into the box.
 */
#include "progression/display_power_up_name_upgrade_panel.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/widgets/scroll_snap.h"
#include "progression/shop_item_upgrade.h"
#include "progression/workshop_list.h"

namespace vorsilt {

void displayPowerUpNameUpgradePanel::onFrame() {
    engine::ScrollSnap& list = scrollSnap.deref();
    engine::Object* current = workshop::currentPanel(list);
    if (!current) return;
    // Hiding comes before showing: when the nearest panel is also the current one, its name must
    // end up visible, and the reverse order would leave it hidden.
    if (engine::Object* nearest = list.panel(list.nearestPanel())) workshop::showChild(*nearest, "Text", false);
    workshop::showChild(*current, "Text", true);
    information = current->getComponent<ShopItemUpgrade>();
    workshop::writeText(workshop::childText(descriptionBox.deref(), "PowerupDescrip"), information->description);
}

void displayPowerUpNameUpgradePanel::reflect(engine::Reflect<displayPowerUpNameUpgradePanel>& r) {
    r.field("scrollSnap", &displayPowerUpNameUpgradePanel::scrollSnap)
        .field("descriptionBox", &displayPowerUpNameUpgradePanel::descriptionBox);
}

VORSILT_REGISTER(displayPowerUpNameUpgradePanel);

}  // namespace vorsilt
