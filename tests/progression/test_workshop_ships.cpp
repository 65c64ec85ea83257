// The workshop's ships tab: buying and equipping, the button's label and marks (ship and
// theme panels), the list's first position, the panels' look and the ship info box.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/store_spy.h"
#include "powerups/player_ship_manager.h"
#include "progression/power_up_icon_layout_shop.h"
#include "progression/purchase_ship.h"
#include "progression/select_or_purchase_text.h"
#include "progression/shop_item_profile.h"
#include "progression/shop_item_ship.h"
#include "run/keys.h"
#include "workshop_rig.h"

using namespace engine;
using namespace vorsilt;
using workshop_test::kFrame;

namespace {

// One ship of the fixture. The name serves three times: as the panel's name, as the record key
// that marks the ship as owned and as the value stored for the equipped ship.
struct Ship {
    const char* name;
    int cost;
};
// The order is the panel order, because names() hands it to buildList(): Alpha is index 0, Zeta 2,
// Iota 3 and Mu 5. Tests that jump to a fixed index or pay an exact price depend on it.
const std::vector<Ship> kShips = {{"Alpha", 0},   {"Beta", 500}, {"Zeta", 1000},   {"Iota", 1500},
                                  {"Rho", 2500},  {"Mu", 4000},  {"Omicron", 6000}};
// Each name becomes an icon object in the fixture's row, and the last test looks the same names up
// in the menu's own ShipInfo/Icons, so the plus signs and spaces must match on both sides.
const char* kPowerUps[] = {"+ Damage", "Faster Fire", "+ Bullet",      "Drones Faster Fire",
                           "Exploding Enemies", "Magnet", "Shield", "Wave",
                           "Missile Drone", "Laser Drone", "Bomb Drone", "Shield Drone"};
// The colour expected on a panel whose ship is not equipped, owned or not; the sprite tells those
// two cases apart.
const Color kDimmed{0.6f, 0.6f, 0.6f, 0.35f};

// The constructor loads only the looks, and open() builds the objects. A test writes its record
// between the two, so that the components find it on their first frame.
struct ShipsTab : workshop_test::WorkshopRig {
    PurchaseShip* purchase = nullptr;
    SelectOrPurchaseText* label = nullptr;
    PowerUpIconLayoutShop* icons = nullptr;
    PlayerShipManager* roster = nullptr;
    Object* iconRow = nullptr;
    Text* description = nullptr;

    // Loads one look per ship, look_Alpha to look_Omicron, on the Panel controller. They carry no
    // clips because the tests compare only the name of the look in use.
    ShipsTab() {
        std::string looks = R"({"overrides": {)";
        // A comma goes before each entry except the first. The test compares pointers, which works
        // because both sides read the name from the same vector.
        for (const Ship& s : kShips)
            looks += std::string(s.name == kShips[0].name ? "" : ",") + "\"look_" + s.name +
                     R"(": {"controller": "Panel", "clips": {}})";
        // The first loader message becomes the failure text; the empty() check keeps errors[0]
        // from being read when there is none.
        std::vector<std::string> errors;
        EXPECT_TRUE(world.system<AnimationSystem>()->library().loadText("looks.json", looks + "}}", errors))
            << (errors.empty() ? "" : errors[0]);
    }

    // Builds the tab on the record as it stands and runs its first frame.
    void open() {
        // Components are created and wired between beginBuild() and endBuild(), so the references
        // between them are complete before the first frame runs.
        world.beginBuild();
        // The price is matched by panel name, not by position; a panel without a match would keep
        // the component's default cost.
        buildList(names(), [](Object& p) {
            auto& item = p.addComponent<ShopItemShip>();
            item.Lock = {"lock"};
            for (const Ship& s : kShips)
                if (p.name == s.name) item.cost = s.cost;
        });
        // Created without a parent, so hiding the tab in the reopening test does not hide the ship
        // display as a child of it.
        Object& display = world.createObject("PlayerShip");
        display.addComponent<Animator>().controller = "Panel";
        roster = &display.addComponent<PlayerShipManager>();
        // Beta maps to look_Beta and so on; look() reads this value back from the Animator after a
        // ship is equipped.
        for (const Ship& s : kShips) roster->ControllerDictionary[s.name] = std::string("look_") + s.name;
        purchase = &tab->addComponent<PurchaseShip>();
        purchase->ScrollSnapper = list;
        purchase->playerShip = &display;
        purchase->diamondShop = diamondShop;
        // These are the child names that the tests pass to shown(), so a renamed mark has to
        // change in both places.
        Object& labelObject = buildLabel({"Button", "Selected", "Price", "DiamondShop"});
        label = &labelObject.addComponent<SelectOrPurchaseText>();
        label->scroller = list;
        Object& box = world.createObject("ShipInfo", tab);
        description = &world.createObject("Description", &box).addComponent<Text>();
        iconRow = &world.createObject("Icons", &box);
        for (const char* p : kPowerUps) {
            Object& icon = world.createObject(p, iconRow);
            icon.addComponent<RectTransform>();
            world.createObject("Text", &icon).addComponent<Text>();
        }
        icons = &iconRow->addComponent<PowerUpIconLayoutShop>();
        // The position test relies on this spacing: two icons stand at -50 and 50, and each
        // further one widens the row by 100.
        icons->iconSpacing = 100;
        icons->playership = &display;
        icons->shipDescription = description;
        icons->scroller = list;
        world.endBuild();
        world.frame(kFrame);
    }
    static std::vector<std::string> names() {
        std::vector<std::string> n;
        for (const Ship& s : kShips) n.push_back(s.name);
        return n;
    }
    Object& labelObject() { return label->object(); }
    bool soundPlaying() { return tab->getComponent<AudioSource>()->isPlaying(); }
    // Returns the name of the override set on the display's Animator, which shows that equipping
    // reached the display and not just the record.
    std::string look() { return roster->getComponent<Animator>()->overrides; }
};

// Every case gets its own tab, since a purchase changes the record, the equipped ship and the
// diamond shop. UpdateShip() is called directly, so the button plays no part here.
TEST(WorkshopShips, BuyingPaysExactlyThePriceAndEquipsOrOpensTheDiamondShop) {
    struct Case {
        int currency;
        const char* ship;
        bool bought;
    };
    // Beta at 500 leaves 0 and Omicron at 7000 leaves 1000, while 499 is refused and stays 499.
    const Case cases[] = {
        {500, "Beta", true},        // exactly the price: bought, nothing left
        {499, "Beta", false},       // one short
        {0, "Omicron", false},
        {7000, "Omicron", true},
    };
    for (const Case& c : cases) {
        ShipsTab t;
        t.record().setInt(keys::currency, c.currency);
        t.open();
        t.showPanel(c.ship);
        // Read before the purchase from the panel itself, so the expected remainder follows the
        // price the component holds.
        const int price = t.panelNamed(c.ship).getComponent<ShopItemShip>()->cost;
        t.purchase->UpdateShip();
        t.world.frame(kFrame);
        SCOPED_TRACE(std::string(c.ship) + " with " + std::to_string(c.currency));
        // Owning a ship means that its name exists as a key, so a refused purchase must not create
        // the key.
        EXPECT_EQ(t.record().hasKey(c.ship), c.bought);
        EXPECT_EQ(t.record().getString(keys::shipskin), c.bought ? c.ship : "Alpha");
        EXPECT_EQ(t.record().getInt(keys::currency), c.bought ? c.currency - price : c.currency);
        EXPECT_EQ(t.look(), std::string("look_") + (c.bought ? c.ship : "Alpha"));
        EXPECT_EQ(t.soundPlaying(), c.bought);
        // The diamond shop is the answer to a refused purchase: exactly one of sound and shop is
        // expected in each case.
        EXPECT_EQ(t.diamondShop->activeSelf(), !c.bought);
        // A bought ship is equipped: the label follows at once.
        EXPECT_EQ(t.textOf(t.labelObject()), c.bought ? "Equipped" : "");
    }
}

// The 100 in the record could not pay Rho's 2500, so an equipped ship and an unchanged balance
// show that ownership is checked before the price.
TEST(WorkshopShips, SelectingAnOwnedShipEquipsItForFree) {
    ShipsTab t;
    t.record().setInt(keys::currency, 100);
    t.record().setInt("Rho", 1);
    t.open();
    t.showPanel("Rho");
    EXPECT_EQ(t.textOf(t.labelObject()), "Select");
    // open() connects no listener to the button, so this test adds the link from press to
    // UpdateShip() itself.
    t.labelObject().getComponent<Button>()->onClick.addListener([&] { t.purchase->UpdateShip(); });
    t.labelObject().getComponent<Button>()->press();
    t.world.frame(kFrame);
    EXPECT_EQ(t.record().getString(keys::shipskin), "Rho");
    EXPECT_EQ(t.look(), "look_Rho");
    EXPECT_EQ(t.record().getInt(keys::currency), 100);
    EXPECT_FALSE(t.soundPlaying());
    EXPECT_EQ(t.textOf(t.labelObject()), "Equipped");
    // Once the ship is equipped there is nothing left to press for, and the button component is
    // switched off rather than just relabelled.
    EXPECT_FALSE(t.labelObject().getComponent<Button>()->enabled());
}

// One tab serves all cases, because nothing is bought: Alpha stays equipped and Beta stays owned
// while the currency and the current panel change.
TEST(WorkshopShips, LabelAndMarksFollowEveryState) {
    struct Case {
        const char* panel;
        int currency;
        const char* label;
        bool buttonEnabled, button, selected, price, diamondShop;
        const char* cost;  // null: not checked
    };
    // Zeta is tried on both sides of its price. At 1000 it reads Buy; at 999 the text is empty and
    // the diamond shop mark joins the price, yet the button stays enabled.
    const Case cases[] = {
        {"Alpha", 0, "Equipped", false, false, true, false, false, nullptr},
        {"Beta", 0, "Select", true, true, false, false, false, nullptr},  // owned below
        {"Zeta", 1000, "Buy", true, true, false, true, false, "1000"},
        {"Zeta", 999, "", true, true, false, true, true, "1000"},
        {"Omicron", 30000, "Buy", true, true, false, true, false, "6000"},
    };
    ShipsTab t;
    t.record().setInt("Beta", 1);
    t.open();
    for (const Case& c : cases) {
        t.record().setInt(keys::currency, c.currency);
        t.showPanel(c.panel);
        SCOPED_TRACE(std::string(c.panel) + " with " + std::to_string(c.currency));
        Object& l = t.labelObject();
        EXPECT_EQ(t.textOf(l), c.label);
        EXPECT_EQ(l.getComponent<Button>()->enabled(), c.buttonEnabled);
        EXPECT_EQ(t.shown(l, "Button"), c.button);
        EXPECT_EQ(t.shown(l, "Selected"), c.selected);
        EXPECT_EQ(t.shown(l, "Price"), c.price);
        EXPECT_EQ(t.shown(l, "DiamondShop"), c.diamondShop);
        // Price is hidden for the equipped and the owned ship, so their cost text is left
        // unchecked.
        if (c.cost) {
            EXPECT_EQ(t.textOf(l, "Price/Cost"), c.cost);
        }
    }
    // Alpha is both the current panel and the equipped ship here, and one more frame runs before
    // its Animator state is read.
    t.showPanel("Alpha");
    t.world.frame(kFrame);
    EXPECT_TRUE(t.panelNamed("Alpha").getComponent<Animator>()->isInState("Selected"));
}

// Dusk carries two items, 300 as a theme and 900 as a ship, and the currency of 500 lies between
// them. Were the ship item read, the label would be empty and the diamond shop mark shown instead
// of Buy and 300.
TEST(WorkshopShips, ThemePanelsArePricedByTheirThemeItemFirst) {
    struct ThemesTab : workshop_test::WorkshopRig {
        Object* label = nullptr;
        void open() {
            world.beginBuild();
            buildList({"Original", "Dusk", "Neon"}, [](Object& p) {
                const int theme = p.name == "Dusk" ? 300 : p.name == "Neon" ? 800 : 0;
                p.addComponent<ShopItemProfile>().cost = theme;
                if (p.name == "Dusk") p.addComponent<ShopItemShip>().cost = 900;  // never read
            });
            label = &buildLabel({"Button", "Selected", "Price", "DiamondShop"});
            label->addComponent<SelectOrPurchaseText>().scroller = list;
            world.endBuild();
            world.frame(kFrame);
        }
    } t;
    // Ownership and the equipped theme are written before open(). No panel is called Alpha, so
    // Equipped on Original has to come from the theme key and not from the ship key.
    t.record().setString(keys::theme, "Original");
    t.record().setInt("Original", 1);
    t.record().setString(keys::shipskin, "Alpha");
    t.record().setInt(keys::currency, 500);
    t.open();
    struct Case {
        const char* panel;
        const char* label;
        const char* cost;
        bool diamondShop;
    };
    // With 500 in the record, Dusk at 300 can be bought and Neon at 800 cannot.
    for (const Case& c : {Case{"Original", "Equipped", nullptr, false}, Case{"Dusk", "Buy", "300", false},
                          Case{"Neon", "", "800", true}}) {
        t.showPanel(c.panel);
        SCOPED_TRACE(c.panel);
        EXPECT_EQ(t.textOf(*t.label), c.label);
        EXPECT_EQ(t.shown(*t.label, "DiamondShop"), c.diamondShop);
        if (c.cost) {
            EXPECT_EQ(t.textOf(*t.label, "Price/Cost"), c.cost);
        }
        // The public cost field must agree with the printed price, and is 0 for the theme already
        // equipped.
        EXPECT_EQ(t.label->getComponent<SelectOrPurchaseText>()->cost, c.cost ? std::stoi(c.cost) : 0);
    }
}

TEST(WorkshopShips, ListOpensOnTheEquippedShipAndKeepsLookingForAnUnknownOne) {
    {
        ShipsTab fresh;  // the roster makes "Alpha" owned and equipped on a fresh record
        fresh.open();
        EXPECT_EQ(fresh.record().getString(keys::shipskin), "Alpha");
        EXPECT_EQ(fresh.list->currentPanel(), fresh.indexOf("Alpha"));
        EXPECT_TRUE(fresh.purchase->initPanelSet);
    }
    // A second tab starts with Iota stored, so index 3 cannot be confused with a list that simply
    // opens on its first panel.
    ShipsTab t;
    t.record().setString(keys::shipskin, "Iota");
    t.record().setInt("Iota", 1);
    t.open();
    EXPECT_EQ(t.list->currentPanel(), t.indexOf("Iota"));

    // Reopened after browsing: back on the equipped ship.
    t.tab->setActive(false);
    // The list is moved while the tab is hidden, so only the reopening can bring it back to Iota.
    t.list->jumpToPanel(0);
    t.tab->setActive(true);
    t.world.frame(kFrame);
    EXPECT_EQ(t.list->currentPanel(), t.indexOf("Iota"));

    // A stored ship that names no panel: the list stays, and the search goes on every frame.
    t.record().setString(keys::shipskin, "Gamma");
    t.tab->setActive(false);
    // Index 2 is neither the first panel nor Iota's, so a list still there after three frames was
    // really left alone.
    t.list->jumpToPanel(2);
    t.tab->setActive(true);
    t.world.frames(3, kFrame);
    EXPECT_EQ(t.list->currentPanel(), 2);
    EXPECT_FALSE(t.purchase->initPanelSet);
    // The tab is not reopened this time. One frame is enough for the running search to find Mu,
    // and the flag then marks the search as finished.
    t.record().setString(keys::shipskin, "Mu");
    t.world.frame(kFrame);
    EXPECT_EQ(t.list->currentPanel(), t.indexOf("Mu"));
    EXPECT_TRUE(t.purchase->initPanelSet);
}

// Sprite and colour answer different questions. Beta goes from dimmed lock to its own picture in
// white, while Alpha, still owned but no longer equipped, keeps its picture and is dimmed.
TEST(WorkshopShips, PanelsShowTheEquippedShipAndLockWhatIsNotOwned) {
    ShipsTab t;
    t.record().setInt(keys::currency, 500);
    t.open();
    auto look = [&](const char* ship) {
        const Image& img = *t.panelNamed(ship).getComponent<Image>();
        return std::make_pair(img.color, img.sprite.name);
    };
    EXPECT_EQ(look("Alpha"), std::make_pair(Color::white(), std::string("pic_Alpha")));
    EXPECT_EQ(look("Beta"), std::make_pair(kDimmed, std::string("lock")));
    t.showPanel("Beta");
    t.purchase->UpdateShip();
    t.world.frame(kFrame);
    EXPECT_EQ(look("Beta"), std::make_pair(Color::white(), std::string("pic_Beta")));
    EXPECT_EQ(look("Alpha"), std::make_pair(kDimmed, std::string("pic_Alpha")));
}

// An icon missing from the map must be hidden, and an empty count label stands for a single
// power-up. Going from Omicron's five icons to Alpha's one also checks that the icons of the ship
// before are cleared.
TEST(WorkshopShips, InfoBoxShowsTheDescriptionAndStartingIconsWithCounts) {
    struct Case {
        const char* ship;
        const char* description;
        std::map<std::string, std::string> icons;  // shown icon -> its count label
        std::vector<std::string> leftToRight;      // the roster's order, centred in the row
    };
    const Case cases[] = {
        {"Omicron", "All enemies have a 2% chance to drop a Drones Faster Fire power-up",
         {{"Drones Faster Fire", "x2"}, {"+ Bullet", "x2"}, {"Laser Drone", ""}, {"Missile Drone", ""},
          {"Bomb Drone", "x2"}},
         {"Drones Faster Fire", "+ Bullet", "Laser Drone", "Missile Drone", "Bomb Drone"}},
        {"Alpha", "All enemies have a 0.75% chance to drop a + Bullet power-up", {{"+ Bullet", "x3"}}, {"+ Bullet"}},
        {"Mu", "All enemies drop an extra diamond when destroyed", {{"+ Damage", ""}, {"+ Bullet", "x3"}},
         {"+ Damage", "+ Bullet"}},
    };
    ShipsTab t;
    t.open();
    for (const Case& c : cases) {
        t.showPanel(c.ship);
        SCOPED_TRACE(c.ship);
        EXPECT_EQ(t.description->text, c.description);
        // Walks all twelve icons, not just the expected ones, so a wrongly shown icon fails too.
        for (Object* icon : t.iconRow->children()) {
            auto want = c.icons.find(icon->name);
            EXPECT_EQ(icon->activeSelf(), want != c.icons.end()) << icon->name;
            if (want != c.icons.end()) {
                EXPECT_EQ(t.textOf(*icon, "Text"), want->second) << icon->name;
            }
        }
        // Centres the row on zero. Omicron's five icons start at -50 * 4 = -200 and end at 200,
        // and Alpha's single icon stands at 0. The list must not be empty, as size() - 1 is
        // unsigned and would wrap.
        const float first = -50.0f * static_cast<float>(c.leftToRight.size() - 1);
        for (size_t i = 0; i < c.leftToRight.size(); ++i)
            EXPECT_FLOAT_EQ(t.iconRow->findChild(c.leftToRight[i])->getComponent<RectTransform>()->anchoredPosition.x,
                            first + 100.0f * static_cast<float>(i))
                << c.leftToRight[i];
    }
}

// ---- the shipped tab ------------------------------------------------------------------------

TEST(WorkshopShipsContent, TheMenuListsTheSevenShipsAndBuysThroughItsButton) {
    // Declared before the world, so that it outlives the store that writes into it.
    std::vector<bool> commits;
    WorldConfig config;
    config.store = engine::testing::DurabilitySpy::store(commits);
    World world(std::move(config));
    Content content;
    world.store().setInt(keys::currency, 500);
    const workshop_test::ShippedTab shop = workshop_test::openShippedTab(world, content, "Shop", "Ships");
    ASSERT_NE(shop.list, nullptr);
    Object* ships = shop.tab;
    ScrollSnap* list = shop.list;
    ASSERT_EQ(list->panelCount(), 7);
    // Starts below zero so that the free first ship passes the strictly rising check; two equal
    // prices would fail it.
    int previous = -1;
    for (int i = 0; i < list->panelCount(); ++i) {
        const Object& panel = *list->panel(i);
        EXPECT_TRUE(PlayerShipManager::isShip(panel.name)) << panel.name;
        ASSERT_NE(panel.getComponent<ShopItemShip>(), nullptr) << panel.name;
        EXPECT_GT(panel.getComponent<ShopItemShip>()->cost, previous) << panel.name;
        previous = panel.getComponent<ShopItemShip>()->cost;
    }
    EXPECT_EQ(list->panel(0)->name, "Alpha");
    EXPECT_EQ(list->panel(0)->getComponent<ShopItemShip>()->cost, 0);
    for (const char* p : kPowerUps) EXPECT_NE(ships->findChild("ShipInfo/Icons")->findChild(p), nullptr) << p;

    Object& button = *ships->findChild("SelectButton");
    EXPECT_EQ(button.getComponent<Text>()->text, "Equipped");
    list->jumpToPanel(1);
    world.frame(kFrame);
    EXPECT_EQ(button.getComponent<Text>()->text, "Buy");
    // Drops the commits made while the menu opened, so what is left belongs to the purchase alone.
    // A single true entry then means that payment, ownership and equipping went out together.
    commits.clear();
    button.getComponent<Button>()->press();
    world.frame(kFrame);
    EXPECT_EQ(world.store().getString(keys::shipskin), list->panel(1)->name);
    EXPECT_EQ(world.store().getInt(keys::currency), 0);
    EXPECT_EQ(commits, std::vector<bool>{true}) << "a purchase survives a power cut";
    // The currency is 0 by now and prices rise along the list, so the third ship cannot be paid
    // for and the press has to open the diamond shop.
    list->jumpToPanel(2);
    world.frame(kFrame);
    button.getComponent<Button>()->press();
    world.frame(kFrame);
    EXPECT_TRUE(world.find("Canvas")->findChild("DiamondShop")->activeSelf());
}

}  // namespace
