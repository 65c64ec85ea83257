// The workshop and the upgrades as they are laid out in the shipped menu: nothing a player
// reads or presses lies on anything else, the row's lone button sits in the middle, the
// active tab shows it is active, and the decorations stay out of the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"
#include "run/keys.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

bool overlap(const Rect& a, const Rect& b) {
    const Rect i = intersection(a, b);
    return i.width > 0.5f && i.height > 0.5f;
}
bool inside(const Rect& in, const Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width && in.y + in.height <= out.y + out.height;
}
std::string str(const Rect& r) {
    return "[" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height)) + "]";
}

class MenuLayout : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        openBareSceneWithContent(world, content);
    }
    void open(const char* panel) {
        world.store().setString(keys::menuPanel, panel);
        world.loadScene("sc_Menu");
        world.frames(4, kFrame);
    }
    void press(const char* path) {
        Object* o = findPath(world, path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
        ASSERT_TRUE(clickAt(world, screenCenterOf(*o))) << "nothing to press at " << path;
        world.frames(3, kFrame);
    }
    bool shown(const char* path) {
        Object* o = findPath(world, path);
        return o && o->activeInHierarchy();
    }
    Rect rect(const char* path) { return screenRectOf(*findPath(world, path)); }
    // No two of the shown ones overlap.
    void expectApart(const std::vector<const char*>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            for (std::size_t j = i + 1; j < paths.size(); ++j) {
                if (!shown(paths[i]) || !shown(paths[j])) continue;
                EXPECT_FALSE(overlap(rect(paths[i]), rect(paths[j])))
                    << paths[i] << " " << str(rect(paths[i])) << " lies on " << paths[j] << " " << str(rect(paths[j]));
            }
    }
    // A badge either sits on its button or apart from it, never on its edge.
    void expectNotOnTheEdge(const char* badge, const char* button) {
        ASSERT_TRUE(shown(badge)) << badge;
        const Rect b = rect(badge), k = rect(button);
        EXPECT_TRUE(inside(b, k) || !overlap(b, k)) << badge << " " << str(b) << " on the edge of " << str(k);
    }
    float centreX(const char* path) {
        const Rect r = rect(path);
        return r.x + r.width / 2;
    }
    Color colourOf(const char* path) { return findPath(world, path)->getComponent<Image>()->color; }

    World world;
    Content content;
};

}  // namespace

TEST_F(MenuLayout, TheShipsTabKeepsItsPartsApartAndItsLoneButtonInTheMiddle) {
    open("Shop");
    ASSERT_TRUE(shown("Canvas/Shop/Ships"));
    expectApart({"Canvas/Shop/Heading", "Canvas/Shop/ShipsTab", "Canvas/Shop/ThemesTab", "Canvas/Shop/Ships/Indicator",
                 "Canvas/Shop/Ships/ShipInfo", "Canvas/Shop/Ships/SelectButton", "Canvas/Shop/Ships/SelectButton/Selected",
                 "Canvas/Shop/Ships/SelectButton/Price", "Canvas/Shop/Back"});
    // The first ship is equipped: no price beside the button, so it is in the middle.
    EXPECT_NEAR(centreX("Canvas/Shop/Ships/SelectButton"), world.screen().width / 2.0f, 1.0f);
    expectNotOnTheEdge("Canvas/Shop/Ships/SelectButton/Selected", "Canvas/Shop/Ships/SelectButton");
    // Back keeps a finger's gap from the button above it.
    EXPECT_GE(rect("Canvas/Shop/Ships/SelectButton").y - (rect("Canvas/Shop/Back").y + rect("Canvas/Shop/Back").height), 16.0f);
}

TEST_F(MenuLayout, TheThemesTabKeepsItsNoticeOffThePageDotsAndDropsRandomOnceAllAreOwned) {
    open("Shop");
    press("Canvas/Shop/ThemesTab");
    ASSERT_TRUE(shown("Canvas/Shop/Themes"));
    press("Canvas/Shop/Themes/RandomButton");  // no diamonds: the notice
    ASSERT_TRUE(shown("Canvas/Shop/Themes/ShortNotice"));
    expectApart({"Canvas/Shop/Heading", "Canvas/Shop/Themes/Indicator", "Canvas/Shop/Themes/ShortNotice",
                 "Canvas/Shop/Themes/SelectButton", "Canvas/Shop/Themes/RandomButton", "Canvas/Shop/Back"});
    expectNotOnTheEdge("Canvas/Shop/Themes/SelectButton/Selected", "Canvas/Shop/Themes/SelectButton");
    EXPECT_FALSE(overlap(rect("Canvas/Shop/Themes/SelectButton/Selected"), rect("Canvas/Shop/Themes/RandomButton")));

    // Every theme owned: nothing is left to draw, so the random purchase is not offered.
    for (const Object* t : findPath(world, "Canvas/Shop/Themes/RandomThemes")->children())
        world.store().setInt(keys::ownership(t->name), 1);
    world.frames(2, kFrame);
    EXPECT_FALSE(shown("Canvas/Shop/Themes/RandomButton"));
    EXPECT_NEAR(centreX("Canvas/Shop/Themes/SelectButton"), world.screen().width / 2.0f, 1.0f);
}

TEST_F(MenuLayout, TheActiveTabShowsItIsActive) {
    open("Shop");
    const Color ships = colourOf("Canvas/Shop/ShipsTab"), themes = colourOf("Canvas/Shop/ThemesTab");
    EXPECT_NE(ships, themes);
    press("Canvas/Shop/ThemesTab");
    EXPECT_EQ(colourOf("Canvas/Shop/ThemesTab"), ships) << "the active look moved to the themes tab";
    EXPECT_EQ(colourOf("Canvas/Shop/ShipsTab"), themes);
}

TEST_F(MenuLayout, TheUpgradesKeepTheirPartsApart) {
    open("Upgrades");
    ASSERT_TRUE(shown("Canvas/Upgrades"));
    std::vector<const char*> parts = {"Canvas/Upgrades/Heading",
                                      "Canvas/Upgrades/UpgradeTab/List",
                                      "Canvas/Upgrades/UpgradeTab/Indicator",
                                      "Canvas/Upgrades/UpgradeTab/Description",
                                      "Canvas/Upgrades/UpgradeTab/Chance",
                                      "Canvas/Upgrades/UpgradeTab/LevelBoxes",
                                      "Canvas/Upgrades/UpgradeTab/UpgradeButton",
                                      "Canvas/Upgrades/Back"};
    expectApart(parts);

    // At the top level the price goes: the button moves to the middle, its tick beside it.
    world.store().setInt(keys::upgradeLevel("Spinners"), 5);
    world.frames(2, kFrame);
    ASSERT_TRUE(shown("Canvas/Upgrades/UpgradeTab/UpgradeButton/Max"));
    EXPECT_NEAR(centreX("Canvas/Upgrades/UpgradeTab/UpgradeButton"), world.screen().width / 2.0f, 1.0f);
    expectNotOnTheEdge("Canvas/Upgrades/UpgradeTab/UpgradeButton/Max", "Canvas/Upgrades/UpgradeTab/UpgradeButton");
}

// The flying ship and the spinner pass behind the title, but not behind the headings,
// texts and buttons of the workshop and the upgrades.
TEST_F(MenuLayout, TheDecorationsStayOutOfTheWorkshopAndTheUpgrades) {
    struct Case {
        const char* panel;
        bool decorated;
    };
    for (const Case c : {Case{"Title", true}, Case{"Shop", false}, Case{"Upgrades", false}}) {
        SCOPED_TRACE(c.panel);
        open(c.panel);
        EXPECT_EQ(shown("MenuEnemy"), c.decorated);
        EXPECT_EQ(shown("MenuShip/Player"), c.decorated);
        EXPECT_EQ(shown("MenuShip/Exhaust"), c.decorated);
    }
}
