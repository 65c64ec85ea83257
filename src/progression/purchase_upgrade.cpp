/*
 * Sells upgrade levels for the panel the list is currently on. A press runs purchase, which locks
 * the button, checks the level and the price, then writes the new currency, odds and level to the
 * store and plays the panel's animations. The frame update counts the lock down and, after each
 * enabling, keeps calling setInitPanel until a panel has been chosen. ShopItemUpgrade holds the
 * level and cost on each panel, and is refreshed before either is read.
 */
#include "progression/purchase_upgrade.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_snap.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_upgrade.h"
#include "progression/workshop_list.h"
#include "run/keys.h"
#include "run/show_object.h"

namespace vorsilt {

namespace {

// A missing child or animator is skipped, so callers need not know how a panel is built.
void fireTrigger(const engine::Object& panel, const char* child, const char* trigger) {
    if (engine::Object* o = panel.findChild(child))
        if (auto* animator = o->getComponent<engine::Animator>()) animator->setTrigger(trigger);
}

}  // namespace

void PurchaseUpgrade::onCreate() {
    coinsSound = getComponent<engine::AudioSource>();
    if (ScrollSnap) numPanels = ScrollSnap->panelCount();
}

void PurchaseUpgrade::onEnable() { initPanelSet = false; }

void PurchaseUpgrade::onFrame() {
    timer -= static_cast<float>(time().deltaTime);
    if (!initPanelSet && ScrollSnap->panelCount() > 0) setInitPanel(0);
    // The timer keeps falling below zero after it expires, so the button is unlocked again on
    // every idle frame. Anything else that disables the button would be overridden here.
    if (timer <= 0) lockButton(false);
}

// The label is the text on the button's object (or under it); it dims while locked.
void PurchaseUpgrade::lockButton(bool locked) {
    engine::Button& button = upgradeButton.deref();
    button.setInteractable(!locked);
    engine::Text* label = button.object().getComponent<engine::Text>();
    if (!label) label = button.object().getComponentInChildren<engine::Text>(true);
    if (label) label->color.a = locked ? 0.5f : 1.0f;
}

// Opens on the first panel whose level is at most `level`, trying higher levels until one
// qualifies. The list's panels are created apart from the tab, so an empty count taken at
// creation is taken again here.
void PurchaseUpgrade::setInitPanel(int level) {
    if (initPanelSet) return;
    engine::ScrollSnap& list = ScrollSnap.deref();
    if (numPanels <= 0) numPanels = list.panelCount();
    if (numPanels <= 0) return;
    const int count = list.panelCount();
    int highest = level;
    // Finds the highest level present, which bounds the search below. If no panel carries a
    // ShopItemUpgrade, nothing is chosen, the flag stays false and the next frame tries again.
    for (int i = 0; i < count; ++i)
        if (const engine::Object* panel = list.panel(i))
            if (auto* item = panel->getComponent<ShopItemUpgrade>()) {
                item->refresh();
                highest = std::max(highest, item->level);
            }
    // With levels 3, 1, 2 and a start of 0, no panel qualifies at 0, then the second one does at
    // 1. Ties go to the earliest panel in the list.
    for (int t = level; t <= highest; ++t)
        for (int i = 0; i < count; ++i) {
            const engine::Object* panel = list.panel(i);
            const auto* item = panel ? panel->getComponent<ShopItemUpgrade>() : nullptr;
            if (item && item->level <= t) {
                list.jumpToPanel(i);
                initPanelSet = true;
                return;
            }
        }
}

void PurchaseUpgrade::purchase() {
    engine::Object* panel = workshop::currentPanel(ScrollSnap.deref());
    // Locks before any check, so a press that buys nothing also has to wait out disabledLength.
    lockButton(true);
    timer = disabledLength;
    if (!panel) return;
    const std::string& N = panel->name;
    engine::Store& record = store();
    // A panel already at kMaxLevel stops here, before any coins are taken.
    if (record.getInt(keys::upgradeLevel(N)) > ShopItemUpgrade::kMaxLevel - 1) return;

    engine::Handle<ShopItemUpgrade> handle = panel->getComponent<ShopItemUpgrade>();
    ShopItemUpgrade& item = handle.deref();
    item.refresh();
    const int L = item.level;
    const int P = item.cost;
    if (record.getInt(keys::currency) < P) {
        showObject(diamondShop, true);
        return;
    }
    if (coinsSound) coinsSound->Play();
    record.addInt(keys::currency, -P);
    item.level = L + 1;
    // This is the price of the level after the one just bought. With an initial cost of 100, going
    // from level 1 to 2 sets it to 100 + 100 * 2 = 300.
    item.cost = item.initialCost + item.initialCost * (L + 1);
    // Odds rise by a fifth of the maximum per level: a maximum of 20 gives steps of 4, so reaching
    // level 3 stores 12.
    record.setInt(keys::powerUpOdds(N), (L + 1) * (PowerUpManager::getMaxOdds(N) / 5));
    record.setInt(keys::upgradeLevel(N), L + 1);
    // Comes after the currency, odds and level are all written, so the mark covers the complete
    // purchase.
    record.markDurable();
    // The two trigger names differ in case and must match the animators exactly.
    fireTrigger(*panel, "powerup", "upgrade");
    fireTrigger(*panel, "Enemy", "Upgrade");
}

// The timer, panel count and opening flag are left out, being state kept at run time.
void PurchaseUpgrade::reflect(engine::Reflect<PurchaseUpgrade>& r) {
    r.field("ScrollSnap", &PurchaseUpgrade::ScrollSnap)
        .field("disabledLength", &PurchaseUpgrade::disabledLength)
        .field("upgradeButton", &PurchaseUpgrade::upgradeButton)
        .field("diamondShop", &PurchaseUpgrade::diamondShop)
        .method("purchase", &PurchaseUpgrade::purchase)
        .method("setInitPanel", &PurchaseUpgrade::setInitPanel);
}

VORSILT_REGISTER(PurchaseUpgrade);

}  // namespace vorsilt
