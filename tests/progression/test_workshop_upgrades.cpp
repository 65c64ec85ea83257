// The workshop's upgrades tab: prices and odds per level, the button's lock-out, label and
// marks, the chance line and level boxes, names and descriptions, and the first panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/widgets/image.h"
#include "powerups/power_up_collect.h"
#include "ui/tips_and_tricks.h"
#include "powerups/power_up_manager.h"
#include "progression/display_power_up_name_upgrade_panel.h"
#include "progression/purchase_upgrade.h"
#include "progression/shop_item_upgrade.h"
#include "progression/upgrade_description.h"
#include "progression/upgrade_or_max_text.h"
#include "run/keys.h"
#include "workshop_rig.h"

using namespace engine;
using namespace vorsilt;
using workshop_test::kFrame;

namespace {

// Half a second; the tests multiply it by 60 to get 30 frames.
constexpr float kLockOut = 0.5f;

// Fixture for one upgrades tab. A test writes levels, odds and currency into the record first and
// then calls open(), which builds the tab and runs the frame on which the components read them.
struct UpgradesTab : workshop_test::WorkshopRig {
    PurchaseUpgrade* purchase = nullptr;
    Object* label = nullptr;
    Object* chance = nullptr;
    Object* boxes = nullptr;
    Object* descriptionBox = nullptr;

    // Each kind names a panel and is also the enemy name from which the record keys for level and
    // odds are made, so the panel names must be valid kinds.
    void open(const std::vector<std::string>& kinds) {
        world.beginBuild();
        // The animators sit on children because a purchase plays a state on both of them; the
        // first test looks them up by these names.
        buildList(kinds, [this](Object& p) {
            auto& item = p.addComponent<ShopItemUpgrade>();
            item.enemyName = p.name;
            item.description = "About " + p.name;
            world.createObject("powerup", &p).addComponent<Animator>().controller = "Panel";
            world.createObject("Enemy", &p).addComponent<Animator>().controller = "Panel";
            world.createObject("Text", &p).addComponent<Text>().text = p.name;
        });
        label = &buildLabel({"Upgrade", "Max", "DiamondShop", "Price"});
        label->addComponent<UpgradeOrMaxText>().scroller = list;
        purchase = &tab->addComponent<PurchaseUpgrade>();
        purchase->ScrollSnap = list;
        purchase->upgradeButton = label->getComponent<Button>();
        purchase->diamondShop = diamondShop;
        purchase->disabledLength = kLockOut;
        // The button calls purchase() as a listener. press() therefore obeys the lock-out, while a
        // test that calls purchase() itself goes past it.
        label->getComponent<Button>()->onClick.addListener([this] { purchase->purchase(); });
        chance = &world.createObject("Chance", tab);
        chance->addComponent<Text>();
        boxes = &world.createObject("Boxes", tab);
        // One box for each of the five levels. Fill must stay the first child, since filledBoxes()
        // reads child(0).
        for (int i = 0; i < 5; ++i) world.createObject("Fill", &world.createObject("Box", boxes));
        // UpgradeDescription sits on the same object as the Text whose chance line the tests read.
        auto& description = chance->addComponent<UpgradeDescription>();
        description.scroller = list;
        description.levelBoxes = boxes;
        descriptionBox = &world.createObject("DescriptionBox", tab);
        world.createObject("PowerupDescrip", descriptionBox).addComponent<Text>();
        auto& names = tab->addComponent<displayPowerUpNameUpgradePanel>();
        names.scrollSnap = list;
        names.descriptionBox = descriptionBox;
        world.endBuild();
        world.frame(kFrame);
    }
    Button& button() { return *label->getComponent<Button>(); }
    // The frame after the press lets the label and marks follow. It also uses up one frame of the
    // lock-out, which the timing test counts.
    void press() {
        button().press();
        world.frame(kFrame);
    }
    // Runs 32 frames, two more than the 30 of the lock-out, so that a rounding of the frame times
    // cannot leave the button locked.
    void waitOutLockOut() { world.frames(static_cast<int>(kLockOut * 60) + 2, kFrame); }
    // Counts the active Fill objects without checking their order, so the number is compared with
    // the level but not which boxes are filled.
    int filledBoxes() {
        int n = 0;
        for (Object* box : boxes->children()) n += box->child(0)->activeSelf() ? 1 : 0;
        return n;
    }
    // Both helpers read the record and not the panel, so they show what was really stored. A kind
    // that was not upgraded reads as 0.
    int level(const char* kind) { return record().getInt(keys::upgradeLevel(kind)); }
    int odds(const char* kind) { return record().getInt(keys::powerUpOdds(kind)); }
};

// The prices are 100, 200, 300, 400 and 500, together 1500, so the last purchase leaves exactly 0.
// The odds of Spinners grow by one with each level.
TEST(WorkshopUpgrades, FiveSpinnersUpgradesClimbInPriceAndOddsThenReadMax) {
    UpgradesTab t;
    t.record().setInt(keys::currency, 1500);  // exactly the five prices
    t.open({"Spinners", "Darters"});
    ASSERT_EQ(t.list->currentPanel(), 0);
    int spent = 0;
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        // The price is read before the press, because afterwards the label already shows the next
        // level.
        EXPECT_EQ(t.textOf(*t.label, "Price/Cost"), std::to_string(100 * step));
        t.press();
        spent += 100 * step;
        EXPECT_EQ(t.odds("Spinners"), step);
        EXPECT_EQ(t.level("Spinners"), step);
        EXPECT_EQ(t.record().getInt(keys::currency), 1500 - spent);
        EXPECT_TRUE(t.panelNamed("Spinners").findChild("powerup")->getComponent<Animator>()->isInState("upgrade"));
        EXPECT_TRUE(t.panelNamed("Spinners").findChild("Enemy")->getComponent<Animator>()->isInState("Upgrade"));
        // Without this wait the next press would fall into the lock-out and the level would stay
        // behind step.
        t.waitOutLockOut();
    }
    EXPECT_EQ(t.record().getInt(keys::currency), 0);
    EXPECT_EQ(t.textOf(*t.label), "Max");
    EXPECT_FALSE(t.button().enabled());
    EXPECT_TRUE(t.shown(*t.label, "Max"));
    EXPECT_FALSE(t.shown(*t.label, "Price"));
    EXPECT_FALSE(t.shown(*t.label, "Upgrade"));
    EXPECT_FALSE(t.shown(*t.label, "DiamondShop"));

    // At the top a press only locks the button.
    t.record().setInt(keys::currency, 5000);
    // The button is disabled at Max, so purchase() is called directly. The 5000 could pay for any
    // level, which leaves the level itself as the only reason for not charging.
    t.purchase->purchase();
    EXPECT_EQ(t.level("Spinners"), 5);
    EXPECT_EQ(t.record().getInt(keys::currency), 5000);
    EXPECT_FALSE(t.button().interactable);
}

// The settings screen's reset wipes the record under a live tab: the next press must
// charge the first level's price and write level 1, not the levels from before.
TEST(WorkshopUpgrades, AfterAResetAPressReadsPriceAndLevelFromTheRecord) {
    // Two purchases cost 100 + 200 and bring 1000 down to 700. A level remembered from then would
    // make the third press cost 300 and write level 3.
    UpgradesTab t;
    t.record().setInt(keys::currency, 1000);
    t.open({"Spinners"});
    t.press();
    t.waitOutLockOut();
    t.press();
    t.waitOutLockOut();
    ASSERT_EQ(t.level("Spinners"), 2);
    ASSERT_EQ(t.record().getInt(keys::currency), 700);

    // The tab is not rebuilt after the wipe; a single frame has to bring the label back to 100.
    t.record().deleteAll();
    t.record().setInt(keys::currency, 30000);
    t.world.frame(kFrame);
    EXPECT_EQ(t.textOf(*t.label, "Price/Cost"), "100");
    t.press();
    EXPECT_EQ(t.level("Spinners"), 1);
    EXPECT_EQ(t.odds("Spinners"), 1);
    // 29900 is left when the first price is charged; a remembered level would leave 29700.
    EXPECT_EQ(t.record().getInt(keys::currency), 30000 - 100);
}

// Every kind starts at level 4 and buys only the fifth. Just the level is stored and not the odds,
// so 25 for Darters must come from 5 * 5 and cannot be a step added to stored odds.
TEST(WorkshopUpgrades, TheLastLevelReachesEachKindsStepTimesFive) {
    struct Case {
        const char* kind;
        int top;
    };
    const Case cases[] = {{"Spinners", 5},         {"Darters", 25},         {"DartingSnakes", 20},
                          {"Snakes", 20},          {"LaserFighters", 30},   {"MissileFighters", 40},
                          {"MissileSnakes", 40},   {"Bombers", 25},         {"GiantSnakes", 25},
                          {"ShieldedSpinners", 40}, {"ExplodingSpinners", 30}, {"ShieldedDarters", 20},
                          {"Fighters", 20},        {"Nobody", 0}};  // unknown: charged, odds 0
    UpgradesTab t;
    std::vector<std::string> kinds;
    for (const Case& c : cases) {
        kinds.push_back(c.kind);
        t.record().setInt(keys::upgradeLevel(c.kind), 4);
    }
    // Going from level 4 to 5 costs 500, and fourteen kinds make 7000. A final balance of 0 then
    // shows that each was charged once, the unknown one included.
    t.record().setInt(keys::currency, 500 * static_cast<int>(kinds.size()));
    t.open(kinds);
    for (const Case& c : cases) {
        t.showPanel(c.kind);
        // Called past the button, which may still be locked from the kind before.
        t.purchase->purchase();
        EXPECT_EQ(t.odds(c.kind), c.top) << c.kind;
        EXPECT_EQ(t.level(c.kind), 5) << c.kind;
    }
    EXPECT_EQ(t.record().getInt(keys::currency), 0);
}

// The lock also starts when the purchase is refused, and it is counted in frames: one in each
// press(), then 26, then 4. After 28 frames the button is still locked, after 32 it is free.
TEST(WorkshopUpgrades, EveryPressLocksTheButtonForItsLength) {
    UpgradesTab t;
    t.record().setInt(keys::currency, 99);
    t.open({"Snakes"});
    // The first level costs 100, so 99 is one short.
    t.press();  // cannot pay: the diamond shop opens, nothing else changes
    EXPECT_TRUE(t.diamondShop->activeSelf());
    EXPECT_EQ(t.record().getInt(keys::currency), 99);
    EXPECT_FALSE(t.record().hasKey(keys::upgradeLevel("Snakes")));
    EXPECT_FALSE(t.button().interactable);
    // The label's text fades to half while the button is locked and returns to full with it.
    EXPECT_FLOAT_EQ(t.label->getComponent<Text>()->color.a, 0.5f);

    // There is enough to pay now, so only the lock can stop the second press.
    t.record().setInt(keys::currency, 1000);
    t.press();  // locked: the press goes nowhere
    EXPECT_EQ(t.level("Snakes"), 0);
    t.world.frames(static_cast<int>(kLockOut * 60) - 4, kFrame);
    EXPECT_FALSE(t.button().interactable);
    t.world.frames(4, kFrame);
    EXPECT_TRUE(t.button().interactable);
    EXPECT_FLOAT_EQ(t.label->getComponent<Text>()->color.a, 1.0f);
    t.press();
    EXPECT_EQ(t.level("Snakes"), 1);
    // One level of Snakes adds 4 to the odds, in line with the 20 it has at level 5.
    EXPECT_EQ(t.odds("Snakes"), 4);
    EXPECT_FALSE(t.button().interactable);
}

// The two currencies lie on either side of the first price. At 99 the text is a single space, not
// the empty string of the ships tab, and the button stays enabled so that a press can still open
// the diamond shop.
TEST(WorkshopUpgrades, LabelShowsUpgradeOrASpaceWithTheDiamondShopMark) {
    struct Case {
        int currency;
        const char* label;
        bool upgrade, diamondShop;
    };
    UpgradesTab t;
    t.open({"Bombers"});
    for (const Case& c : {Case{100, "Upgrade", true, false}, Case{99, " ", false, true}}) {
        t.record().setInt(keys::currency, c.currency);
        t.world.frame(kFrame);
        SCOPED_TRACE(c.currency);
        EXPECT_EQ(t.textOf(*t.label), c.label);
        EXPECT_TRUE(t.button().enabled());
        EXPECT_EQ(t.shown(*t.label, "Upgrade"), c.upgrade);
        EXPECT_EQ(t.shown(*t.label, "DiamondShop"), c.diamondShop);
        EXPECT_TRUE(t.shown(*t.label, "Price"));
        EXPECT_FALSE(t.shown(*t.label, "Max"));
        EXPECT_EQ(t.textOf(*t.label, "Price/Cost"), "100");
    }
}

// The line prints the stored odds plus one, so 18 reads as 19%. ExplodingSpinners has its own
// wording, and its name is split into two words for display.
TEST(WorkshopUpgrades, ChanceLineHasTwoWordingsAndTheBoxesFollowTheLevel) {
    struct Case {
        const char* kind;
        int level, odds;
        const char* line;
    };
    const Case cases[] = {
        // The chance the run draws with: stored odds of k pay k + 1 in a hundred.
        {"Darters", 0, 0, "Level 0: \n1% chance to spawn powerup from Darters"},
        {"Spinners", 2, 2, "Level 2: \n3% chance to spawn powerup from Spinners"},
        {"ExplodingSpinners", 3, 18, "Level 3: \n19% odds to spawn diamonds on hit and a powerup from Exploding Spinners"},
        {"Fighters", 5, 20, "Level 5: \n21% chance to spawn powerup from Fighters"},
    };
    UpgradesTab t;
    std::vector<std::string> kinds;
    for (const Case& c : cases) {
        kinds.push_back(c.kind);
        // Zeros are not written, so Darters covers a kind whose keys do not exist at all.
        if (c.level) t.record().setInt(keys::upgradeLevel(c.kind), c.level);
        if (c.odds) t.record().setInt(keys::powerUpOdds(c.kind), c.odds);
    }
    t.open(kinds);
    for (const Case& c : cases) {
        t.showPanel(c.kind);
        EXPECT_EQ(t.chance->getComponent<Text>()->text, c.line);
        EXPECT_EQ(t.filledBoxes(), c.level) << c.kind;
    }
    // The last case left five boxes filled, so a count of 0 shows that newPanel() empties them by
    // itself.
    t.chance->getComponent<UpgradeDescription>()->newPanel();
    EXPECT_EQ(t.filledBoxes(), 0);
}

// Name and description follow the panel the list is heading for. Going by the nearest one would
// still show Spinners after the first frame of the move.
TEST(WorkshopUpgrades, OnlyTheCurrentPanelShowsItsNameAndTheBoxItsDescription) {
    UpgradesTab t;
    t.open({"Spinners", "Snakes", "Bombers"});
    EXPECT_EQ(t.textOf(*t.descriptionBox, "PowerupDescrip"), "About Spinners");
    t.list->goToPanel(2);  // on its way: the nearest panel is still the first
    t.world.frame(kFrame);
    EXPECT_FALSE(t.shown(t.panelNamed("Spinners"), "Text"));
    EXPECT_TRUE(t.shown(t.panelNamed("Bombers"), "Text"));
    EXPECT_EQ(t.textOf(*t.descriptionBox, "PowerupDescrip"), "About Bombers");
}

// The first of several equal lowest levels wins: 5, 3, 3 opens on index 1. In 2, 2, 1 the lowest
// comes last, so the search has to look at the whole list.
TEST(WorkshopUpgrades, ListOpensOnTheFirstPanelWithTheLowestLevel) {
    struct Case {
        std::vector<int> levels;
        int opensOn;
    };
    const Case cases[] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 1}, {{2, 2, 1}, 2}, {{5, 3, 3}, 1}};
    const std::vector<std::string> kinds = {"Spinners", "Snakes", "Bombers"};
    // A new tab for each case, because the choice is made when the tab opens.
    for (const Case& c : cases) {
        UpgradesTab t;
        for (size_t i = 0; i < kinds.size(); ++i)
            if (c.levels[i]) t.record().setInt(keys::upgradeLevel(kinds[i]), c.levels[i]);
        t.open(kinds);
        EXPECT_EQ(t.list->currentPanel(), c.opensOn) << c.levels[0] << c.levels[1] << c.levels[2];
    }
    // Buying the first panel up and reopening the tab lands on the next lowest.
    UpgradesTab t;
    t.record().setInt(keys::currency, 100);
    t.open(kinds);
    // The levels are now 1, 0, 0 and the list still stands on index 0, so moving to 1 takes the
    // reopening that follows.
    t.purchase->purchase();
    t.tab->setActive(false);
    t.tab->setActive(true);
    t.world.frame(kFrame);
    EXPECT_EQ(t.list->currentPanel(), 1);
}

// A level outside 0 to 5 is brought to the nearest end and logged: -3 counts as 0 and 9 as 5.
TEST(WorkshopUpgrades, ADamagedLevelIsReadWithinRangeAndSaidSo) {
    // Set up before the tab is built, so it catches what is logged while open() reads the levels.
    LogCapture log;
    UpgradesTab t;
    t.record().setInt(keys::upgradeLevel("Spinners"), -3);
    t.record().setInt(keys::upgradeLevel("Snakes"), 9);
    t.record().setInt(keys::currency, 1000);
    t.open({"Spinners", "Snakes"});
    EXPECT_TRUE(log.contains("SpinnersPowerUpLevel = -3"));
    EXPECT_TRUE(log.contains("SnakesPowerUpLevel = 9"));
    // By the pattern of 100 times the next level, -3 taken as it stands would give -200, a price
    // that pays the player.
    EXPECT_EQ(t.panelNamed("Spinners").getComponent<ShopItemUpgrade>()->cost, 100);  // never free
    // The list opened on Spinners, the lowest level, so this buys for that panel. The record then
    // holds 1, not -2, so the damaged value is replaced.
    t.purchase->purchase();
    EXPECT_EQ(t.record().getInt(keys::currency), 900);
    EXPECT_EQ(t.level("Spinners"), 1);
    // Level 9 behaves like the top level: Max, five filled boxes and no charge even though 900 is
    // at hand.
    t.showPanel("Snakes");
    EXPECT_EQ(t.textOf(*t.label), "Max");
    EXPECT_EQ(t.filledBoxes(), 5);
    t.purchase->purchase();
    EXPECT_EQ(t.record().getInt(keys::currency), 900);
}

// ---- the shipped tab ------------------------------------------------------------------------

TEST(WorkshopUpgradesContent, TheMenuHasAPanelForEachUpgradableKindAndBuysThroughItsButton) {
    // The menu runs on a store that holds nothing but 100 in currency, the exact price of one
    // first level.
    World world;
    Content content;
    world.store().setInt(keys::currency, 100);
    const workshop_test::ShippedTab upgrades = workshop_test::openShippedTab(world, content, "Upgrades", "UpgradeTab");
    ASSERT_NE(upgrades.list, nullptr);
    Object* tab = upgrades.tab;
    ScrollSnap* list = upgrades.list;
    ASSERT_EQ(list->panelCount(), 13);
    for (int i = 0; i < list->panelCount(); ++i) {
        const Object& panel = *list->panel(i);
        // Maximum odds above zero mean that the run knows the kind. A misspelt panel name would
        // fail here, as an unknown kind has odds of 0.
        EXPECT_GT(PowerUpManager::getMaxOdds(panel.name), 0) << panel.name;
        EXPECT_NE(panel.getComponent<ShopItemUpgrade>(), nullptr) << panel.name;
        for (const char* child : {"powerup", "Enemy", "Text"}) EXPECT_NE(panel.findChild(child), nullptr) << child;
    }
    // With no levels stored all panels tie, so the list stands on the first one and the press must
    // raise that kind.
    const std::string first = list->panel(0)->name;
    Object& button = *tab->findChild("UpgradeButton");
    EXPECT_EQ(button.getComponent<Text>()->text, "Upgrade");
    button.getComponent<Button>()->press();
    world.frame(kFrame);
    EXPECT_EQ(world.store().getInt(keys::upgradeLevel(first)), 1);
    EXPECT_EQ(world.store().getInt(keys::currency), 0);
    // The currency is spent, so the label falls to the single space that stands for an upgrade out
    // of reach.
    EXPECT_EQ(button.getComponent<Text>()->text, " ");
}

// What the run's drop table really drops, per enemy kind: the pickup's power-up name and
// its sprite and colour.
struct Drop {
    // Plain copies of the pickup's data, so the table stays usable after the game scene has given
    // way to the menu.
    std::string powerUp;
    std::string sprite;
    Color color;
};

// Loads the game scene and reads the manager's dictionary there. Without a manager the table is
// empty, and the caller stops at its size check.
std::map<std::string, Drop> shippedDropTable(World& world) {
    world.store().setInt(keys::HowToPlay, 1);
    world.loadScene("sc_Game");
    world.frame(kFrame);
    std::map<std::string, Drop> table;
    auto* manager = world.findObjectOfType<PowerUpManager>();
    if (!manager) return table;
    for (const auto& [enemy, pickup] : manager->EnemyNamePowerUpDictionary) {
        // An enemy without a pickup, or with one lacking either component, gets no entry; a panel
        // for that enemy then fails as dropping nothing.
        if (!pickup) continue;
        const auto* collect = pickup->getComponent<PowerUpCollect>();
        const auto* sprite = pickup->getComponent<SpriteRenderer>();
        if (collect && sprite) table[enemy] = {collect->powerUpName, sprite->sprite.name, sprite->color};
    }
    return table;
}

// The upgrade panels promise a power-up for each kind: the icon and the words must be the
// ones the run's drop table gives, and a tip that claims every kind drops its own kind of
// power-up may only show while the table keeps that promise.
TEST(WorkshopUpgradesContent, EveryPanelAndTipTellsWhatTheRunReallyDrops) {
    World world;
    Content content;
    openBareSceneWithContent(world, content);
    // The drops are collected first, because the next loadScene() replaces the game scene they are
    // read from.
    const std::map<std::string, Drop> drops = shippedDropTable(world);
    ASSERT_GE(drops.size(), 13u);

    world.store().setString(keys::menuPanel, "Upgrades");
    world.loadScene("sc_Menu");
    world.frames(2, kFrame);
    Object* upgrades = world.find("Canvas")->findChild("Upgrades");
    ASSERT_NE(upgrades, nullptr);
    auto* list = upgrades->findChild("UpgradeTab/List")->getComponent<ScrollSnap>();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->panelCount(); ++i) {
        const Object& panel = *list->panel(i);
        SCOPED_TRACE(panel.name);
        auto drop = drops.find(panel.name);
        ASSERT_NE(drop, drops.end()) << "the run drops nothing for this panel";
        const auto* icon = panel.findChild("powerup")->getComponent<Image>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->sprite.name, drop->second.sprite);
        EXPECT_EQ(icon->color, drop->second.color);
        // The exploding spinners' upgrade is worded for the diamonds a hit scatters.
        if (panel.name == "ExplodingSpinners") continue;
        const std::string& description = panel.getComponent<ShopItemUpgrade>()->description;
        // The power-up's name must occur in the description letter for letter, though other words
        // may surround it.
        EXPECT_NE(description.find(drop->second.powerUp), std::string::npos)
            << "'" << description << "' does not name " << drop->second.powerUp;
    }

    // A set drops duplicates. If two of thirteen enemies shared a power-up, it would hold twelve
    // names against thirteen drops, and the claim would be false.
    std::set<std::string> kinds;
    for (const auto& [enemy, drop] : drops) kinds.insert(drop.powerUp);
    const bool eachOwnKind = kinds.size() == drops.size();
    const std::string claim = "Every enemy drops a different powerup";
    for (const char* scene : {"sc_Menu", "sc_Intro"}) {
        world.loadScene(scene);
        world.frame(kFrame);
        auto* tips = world.findObjectOfType<TipsAndTricks>();
        ASSERT_NE(tips, nullptr) << scene;
        const bool offered = std::find(tips->Tips.begin(), tips->Tips.end(), claim) != tips->Tips.end();
        // Checked in both directions: the tip must be there while each enemy has its own power-up,
        // and must be gone as soon as two share one.
        EXPECT_EQ(offered, eachOwnKind) << scene;
    }
}

}  // namespace
