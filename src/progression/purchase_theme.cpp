#include "progression/purchase_theme.h"

#include <string_view>

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/widgets/scroll_snap.h"
#include "progression/shop_item_profile.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

namespace {

// Objects switched on along the whole way down from `o`. The own flags, not the
// hierarchy's: while the tab is being switched on, its children have not been told yet.
int countActive(const engine::Object& o) {
    if (!o.activeSelf()) return 0;
    int n = 1;
    for (const engine::Object* c : o.children()) n += countActive(*c);
    return n;
}

// "Canvas/Shop/Themes/Random" from the scene's roots.
engine::Object* findByPath(engine::World& world, std::string_view path) {
    const std::string_view first = path.substr(0, path.find('/'));
    const std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    for (const auto& o : world.scene().objects()) {
        if (o->parent() || o->isDestroyed() || o->name != first) continue;
        if (engine::Object* found = rest.empty() ? o.get() : o->findChild(rest)) return found;
    }
    return nullptr;
}

}  // namespace

void PurchaseTheme::resetStatics() { incPrice = 0; }

int PurchaseTheme::countActiveProfiles() const { return countActive(object()) / 2; }

void PurchaseTheme::onCreate() {
    source = getComponent<engine::AudioSource>();
    if (!source) engine::logLine(object().path() + ": PurchaseTheme has no AudioSource for its purchase sound");
    dictionary.clear();
    keyList.clear();
    if (auto* script = PPV ? PPV->getComponent<PostProcessVolumeScript>() : nullptr) {
        dictionary = script->ThemeDictionary;
    } else {
        engine::logLine(object().path() + ": PurchaseTheme needs PPV set to the object with PostProcessVolumeScript");
    }
    for (const auto& entry : dictionary) {
        keyList.push_back(entry.first);
        // The count of themes obtained relies on this shape; say so when content breaks it.
        const engine::Object* item = object().findChild(entry.first);
        if (!item || item->parent() != &object())
            engine::logLine(object().path() + ": no random-theme object '" + entry.first + "'");
        else if (item->childCount() != 1)
            engine::logLine(object().path() + "/" + entry.first + ": a random-theme object needs exactly one child");
    }
    followRecord();
    activeProfiles = countActiveProfiles();
    incPrice = activeProfiles * 100;
}

void PurchaseTheme::onEnable() { initPanelSet = false; }

void PurchaseTheme::followRecord() {
    const engine::Store& record = store();
    for (const std::string& name : keyList) {
        engine::Object* item = object().findChild(name);
        if (item && item->parent() == &object() && !item->activeSelf() && record.hasKey(keys::ownership(name)))
            item->setActive(true);
    }
}

void PurchaseTheme::showNotice(const char* line) {
    engine::logLine(line);
    if (!shortNotice) return;
    shortNotice->setText(line);
    shortNotice->object().setActive(true);
    noticeLeft_ = noticeSeconds;
}

// Opens the list on the selected theme; a name with no panel keeps it looking, frame by frame.
void PurchaseTheme::onFrame() {
    offerRandomWhileAnyIsLeft();
    if (noticeLeft_ > 0) {
        // Real time: the notice is for the player, whatever the time scale does.
        noticeLeft_ -= static_cast<float>(time().unscaledDeltaTime);
        if (noticeLeft_ <= 0 && shortNotice) shortNotice->object().setActive(false);
    }
    if (initPanelSet) return;
    // Keeps trying until the list has its panels and one is the chosen theme.
    initPanelSet = workshop::jumpToPanelNamed(ScrollSnap.deref(), store().getString(keys::theme));
}

// Once every theme is owned (from its panel or at random) the random purchase has nothing
// to sell: its button goes at once, not at the next press.
void PurchaseTheme::offerRandomWhileAnyIsLeft() {
    engine::Object* button = randomButton.get();
    if (!button) return;
    const engine::Store& record = store();
    bool left = false;
    for (const std::string& name : keyList) left = left || !record.hasKey(keys::ownership(name));
    if (button->activeSelf() != left) button->setActive(left);
}

void PurchaseTheme::SetTheme() {
    engine::Object* panel = workshop::currentPanel(ScrollSnap.deref());
    if (!panel) return;  // an empty list has nothing to sell
    const std::string name = panel->name;
    if (!store().hasKey(keys::ownership(name))) {
        ShopItemProfile* item = panel->getComponent<ShopItemProfile>();
        if (!item) {
            engine::logLine(panel->path() + ": a theme panel needs ShopItemProfile for its price");
            return;
        }
        CheckoutPurchase(name, item->cost);
        return;
    }
    selectTheme(name);
}

void PurchaseTheme::selectTheme(const std::string& name) {
    store().setString(keys::theme, name);
    auto* volume = PPV.deref().getComponent<engine::PostProcessVolume>();
    if (!volume) {
        engine::logLine(PPV->path() + ": the themes tab's PPV has no PostProcessVolume");
        return;
    }
    PostProcessVolumeScript::apply(dictionary, name, *volume);
}

// The theme is owned and selected before the price is taken, so a failure in between
// never costs diamonds for nothing.
void PurchaseTheme::CheckoutPurchase(std::string prof, int themePrice) {
    engine::Store& record = store();
    if (record.getInt(keys::currency) < themePrice) {
        diamondShop.deref().setActive(true);
        return;
    }
    if (source) source->Play();
    record.setInt(keys::ownership(prof), 1);
    selectTheme(prof);
    record.addInt(keys::currency, -themePrice);
    record.markDurable();
}

void PurchaseTheme::PurchaseRandomTheme(engine::Object* button) {
    followRecord();  // a theme bought from its panel since is not for sale again
    activeProfiles = countActiveProfiles();
    const int names = static_cast<int>(keyList.size());
    if (activeProfiles >= names) {
        if (button) button->setActive(false);
        return;
    }
    engine::Store& record = store();
    if (record.getInt(keys::currency) < incPrice) {
        showNotice("Not enough diamonds");
        return;
    }
    const int before = activeProfiles;
    if (!obtainInactiveTheme(keyList[random().range(0, names)])) {
        // Nothing was left to obtain (a theme without its object): charge nothing.
        if (button) button->setActive(false);
        return;
    }
    record.addInt(keys::currency, -incPrice);
    record.markDurable();
    incPrice = before * 100;
}

// The draw is uniform over the themes the player does not own (redrawing over every name
// until one of them comes up gives the same odds) and it always ends: when none is left,
// nothing is activated or written.
void PurchaseTheme::GetInactiveTheme(std::string name) { obtainInactiveTheme(name); }

bool PurchaseTheme::obtainInactiveTheme(const std::string& name) {
    const engine::Store& record = store();
    auto available = [&](const std::string& n) {
        engine::Object* c = object().findChild(n);
        const bool free = c && c->parent() == &object() && !c->activeSelf() && !record.hasKey(keys::ownership(n));
        return free ? c : nullptr;
    };
    engine::Object* item = available(name);
    if (!item) {
        std::vector<engine::Object*> left;
        for (const std::string& n : keyList)
            if (engine::Object* c = available(n)) left.push_back(c);
        if (left.empty()) {
            engine::logLine(object().path() + ": every random theme is already obtained");
            return false;
        }
        item = left[random().range(0, static_cast<int>(left.size()))];
    }
    item->setActive(true);
    store().setInt(keys::ownership(item->name), 1);
    return true;
}

void PurchaseTheme::purchaseRandomByPath(std::string buttonPath) {
    engine::Object* button = buttonPath.empty() ? nullptr : findByPath(world(), buttonPath);
    if (!button && !buttonPath.empty()) engine::logLine(object().path() + ": no button at '" + buttonPath + "'");
    PurchaseRandomTheme(button);
}

void PurchaseTheme::reflect(engine::Reflect<PurchaseTheme>& r) {
    r.field("ScrollSnap", &PurchaseTheme::ScrollSnap)
        .field("PPV", &PurchaseTheme::PPV)
        .field("diamondShop", &PurchaseTheme::diamondShop)
        .field("shortNotice", &PurchaseTheme::shortNotice)
        .field("randomButton", &PurchaseTheme::randomButton)
        .field("noticeSeconds", &PurchaseTheme::noticeSeconds)
        .method("SetTheme", &PurchaseTheme::SetTheme)
        .method("PurchaseRandomTheme", &PurchaseTheme::purchaseRandomByPath)
        .method("PurchaseAndAddRandomTheme", &PurchaseTheme::purchaseRandomByPath);
}

VORSILT_REGISTER(PurchaseTheme);
VORSILT_SHARED_RESET(&PurchaseTheme::resetStatics);

}  // namespace vorsilt
