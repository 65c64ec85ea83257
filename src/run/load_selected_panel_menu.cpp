/*
 * Hides all the menu's panels, then shows the one named by the stored menuPanel key and sets that
 * key back to the title. The key is read before it is reset, so a request lasts for one visit.
 */
#include "run/load_selected_panel_menu.h"

#include <string>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "run/keys.h"
#include "run/scene_controller.h"
#include "run/show_object.h"

namespace vorsilt {
void loadSelectedPanelMenu::onStart() {
    // Hiding everything first means the result does not depend on which panels the scene was saved
    // with active.
    for (const auto& o : TitleObjects) showObject(o, false);
    for (const auto* p : {&Upgrades, &End, &Shop}) showObject(*p, false);

    engine::Store& s = store();
    std::string panel = s.getString(keys::menuPanel);
    // A record with no key yet counts as a request for the title.
    if (!s.hasKey(keys::menuPanel) || panel == panels::Title) {
        s.setString(keys::menuPanel, panels::Title);
        for (const auto& o : TitleObjects) showObject(o, true);
    } else if (panel == panels::Upgrades) {
        showObject(Upgrades, true);
    } else if (panel == panels::End) {
        showObject(End, true);
    } else if (panel == panels::Shop) {
        showObject(Shop, true);
    } else {
        // An unknown name leaves every panel hidden for this visit only, since the reset below
        // still runs.
        engine::logLine("menuPanel \"" + panel + "\" names no menu panel; opening on none");
    }
    // The next visit opens on the title unless a scene change asks for another panel.
    s.setString(keys::menuPanel, panels::Title);
}

void loadSelectedPanelMenu::reflect(engine::Reflect<loadSelectedPanelMenu>& r) {
    r.field("TitleObjects", &loadSelectedPanelMenu::TitleObjects)
        .field("Upgrades", &loadSelectedPanelMenu::Upgrades)
        .field("Shop", &loadSelectedPanelMenu::Shop)
        .field("End", &loadSelectedPanelMenu::End);
}

VORSILT_REGISTER(loadSelectedPanelMenu);

}  // namespace vorsilt
