// The shipped menu as a player meets it: the back key goes back one level from every
// screen, every overlay hides the title and takes its touches, the balance shows wherever
// diamonds are spent, and the missions screen opens with its missions on view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/animation.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/services/overlay.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/scroll_snap.h"
#include "run/keys.h"
#include "ui/display_currency.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

// What the title shows; an overlay must hide every one of them.
const char* const kTitleParts[] = {
    "Canvas/Title/Logo",           "Canvas/Title/Play",           "Canvas/Title/Workshop",
    "Canvas/Title/UpgradesButton", "Canvas/Title/MissionsButton", "Canvas/Title/StatsButton",
    "Canvas/Title/SettingsButton", "Canvas/Title/DailyButton",    "Canvas/Title/DiamondsButton",
    "Canvas/Title/LeaderboardButton", "Canvas/Title/SafeFrame/SafeArea/Diamonds",
    "Canvas/Title/SafeFrame/SafeArea/Version", "Canvas/Title/Tip",
};

struct Overlay {
    const char* button;  // on the title
    const char* root;
};
const Overlay kOverlays[] = {
    {"Canvas/Title/MissionsButton", "Canvas/MissionsPanel"}, {"Canvas/Title/StatsButton", "Canvas/Statistics"},
    {"Canvas/Title/SettingsButton", "Canvas/Settings"},      {"Canvas/Title/DailyButton", "Canvas/DailyChallenge"},
    {"Canvas/Title/DiamondsButton", "Canvas/DiamondShop"},   {"Canvas/Title/LeaderboardButton", "Canvas/Scores"},
};

class MenuScreens : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        openBareSceneWithContent(world, content);
    }

    void openMenu(const char* panel = "Title") {
        world.store().setString(keys::menuPanel, panel);
        world.loadScene("sc_Menu");
        frames(3);
    }
    void frames(int n) { world.frames(n, kFrame); }
    bool shown(const char* path) {
        Object* o = findPath(world, path);
        return o && o->activeInHierarchy();
    }
    void press(const char* path) {
        Object* o = findPath(world, path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
        ASSERT_TRUE(clickAt(world, screenCenterOf(*o))) << "nothing to press at " << path;
        frames(3);
    }
    // The back key held for `held` frames, then let go; a scene change has time to land.
    void back(int held = 1) {
        world.input().setKey("escape", true);
        frames(held);
        world.input().setKey("escape", false);
        frames(4);
    }
    // The draw list's topmost opaque image covering the whole screen, drawn under `root`.
    bool coveredBy(const Object& root) {
        DrawList list;
        buildDrawList(world, list);
        const Screen& s = world.screen();
        for (const DrawItem& d : list.items) {
            if (d.kind != DrawKind::Image || !d.source || d.color.a < 1.0f) continue;
            const bool whole = d.rect.x <= 0 && d.rect.y <= 0 && d.rect.x + d.rect.width >= static_cast<float>(s.width) &&
                               d.rect.y + d.rect.height >= static_cast<float>(s.height);
            if (!whole) continue;
            for (const Object* o = &d.source->object(); o; o = o->parent())
                if (o == &root) return true;
        }
        return false;
    }
    bool under(const Object* o, const Object& root) {
        for (; o; o = o->parent())
            if (o == &root) return true;
        return false;
    }

    World world;
    Content content;
};

TEST_F(MenuScreens, EveryOverlayHidesTheTitleAndTakesItsTouches) {
    for (const Overlay& overlay : kOverlays) {
        SCOPED_TRACE(overlay.root);
        openMenu();
        press(overlay.button);
        Object* root = findPath(world, overlay.root);
        ASSERT_TRUE(root && root->activeInHierarchy());
        EXPECT_TRUE(coveredBy(*root)) << "no opaque full-screen backdrop";
        auto* pointer = world.system<PointerSystem>();
        ASSERT_NE(pointer, nullptr);
        for (const char* part : kTitleParts) {
            const Object* o = findPath(world, part);
            ASSERT_NE(o, nullptr) << part;
            EXPECT_TRUE(under(pointer->raycast(screenCenterOf(*o)), *root)) << part << " can still be touched";
        }
    }
    // The service cards laid over the game (scores, adverts) cover it the same way.
    openMenu();
    Object& card = overlay::open(world, "Card", {0, 0, 0, 0.75f});
    frames(1);
    EXPECT_TRUE(coveredBy(card));
    EXPECT_TRUE(under(world.system<PointerSystem>()->raycast(screenCenterOf(*findPath(world, "Canvas/Title/Play"))), card));
}

TEST_F(MenuScreens, TheBackKeyGoesBackOneLevelFromEveryScreen) {
    // Each overlay of the title closes, and the title is left as it was.
    for (const Overlay& overlay : kOverlays) {
        SCOPED_TRACE(overlay.root);
        openMenu();
        press(overlay.button);
        ASSERT_TRUE(shown(overlay.root));
        back(/*held=*/10);  // held down: still one step
        EXPECT_FALSE(shown(overlay.root));
        EXPECT_TRUE(shown("Canvas/Title"));
    }

    // The reward calendar opened from the Daily screen goes back to it, then the title.
    openMenu();
    press("Canvas/Title/DailyButton");
    press("Canvas/DailyChallenge/Panel/Rewards");
    ASSERT_TRUE(shown("Canvas/DailyRewards"));
    back();
    EXPECT_FALSE(shown("Canvas/DailyRewards"));
    EXPECT_TRUE(shown("Canvas/DailyChallenge"));
    back();
    EXPECT_FALSE(shown("Canvas/DailyChallenge"));
    EXPECT_TRUE(shown("Canvas/Title"));

    // The workshop: the themes tab goes back to the ships tab, the ships tab to the title;
    // the diamond shop opened over a tab closes alone.
    openMenu();
    press("Canvas/Title/Workshop");
    frames(3);
    ASSERT_TRUE(shown("Canvas/Shop/Ships"));
    press("Canvas/Shop/ThemesTab");
    ASSERT_TRUE(shown("Canvas/Shop/Themes"));
    findPath(world, "Canvas/DiamondShop")->setActive(true);
    frames(1);
    back();
    EXPECT_FALSE(shown("Canvas/DiamondShop"));
    EXPECT_TRUE(shown("Canvas/Shop/Themes"));
    back();
    EXPECT_FALSE(shown("Canvas/Shop/Themes"));
    EXPECT_TRUE(shown("Canvas/Shop/Ships"));
    back();
    EXPECT_TRUE(shown("Canvas/Title"));
    EXPECT_FALSE(shown("Canvas/Shop"));

    // The upgrades and the end panel go back to the title.
    for (const char* panel : {"Upgrades", "End"}) {
        SCOPED_TRACE(panel);
        openMenu(panel);
        ASSERT_TRUE(shown((std::string("Canvas/") + panel).c_str()));
        back();
        EXPECT_TRUE(shown("Canvas/Title"));
        EXPECT_FALSE(shown((std::string("Canvas/") + panel).c_str()));
    }

    // On the title with nothing open the key changes nothing.
    openMenu();
    back();
    EXPECT_TRUE(shown("Canvas/Title"));
    for (const Overlay& overlay : kOverlays) EXPECT_FALSE(shown(overlay.root)) << overlay.root;
}

TEST_F(MenuScreens, TheBalanceShowsWhereverDiamondsAreSpent) {
    for (const char* panel : {"Shop", "Upgrades", "End"}) {
        SCOPED_TRACE(panel);
        world.store().setInt(keys::currency, 1234);
        world.store().setString(keys::menuPanel, panel);
        world.loadScene("sc_Menu");
        // From the first frame the panel is on view, whether or not a physics step fell in it.
        Object* root = nullptr;
        for (int i = 0; i < 5 && !(root && root->activeInHierarchy()); ++i) {
            frames(1);
            root = findPath(world, (std::string("Canvas/") + panel).c_str());
        }
        ASSERT_TRUE(root && root->activeInHierarchy());
        auto* balance = root->getComponentInChildren<DisplayCurrency>();
        ASSERT_NE(balance, nullptr);
        EXPECT_TRUE(balance->object().activeInHierarchy());
        EXPECT_EQ(balance->getComponent<Text>()->text, "1234");
    }

    // The diamond shop covers every other balance, so it shows its own, over the title and
    // over a workshop tab alike, and a finished advert is seen to pay.
    FakeServices::of(world.services()).adverts.setReady("rewardedVideo", true);
    for (const char* panel : {"Title", "Shop"}) {
        SCOPED_TRACE(std::string("diamond shop over ") + panel);
        world.store().setInt(keys::currency, 1234);
        openMenu(panel);
        findPath(world, "Canvas/DiamondShop")->setActive(true);
        frames(1);
        Object* shop = findPath(world, "Canvas/DiamondShop");
        auto* balance = shop->getComponentInChildren<DisplayCurrency>();
        ASSERT_NE(balance, nullptr);
        EXPECT_TRUE(balance->object().activeInHierarchy());
        EXPECT_EQ(balance->getComponent<Text>()->text, "1234");
        press("Canvas/DiamondShop/Panel/AdvertButton");
        frames(60);
        ASSERT_EQ(world.store().getInt(keys::currency), 1234 + 25);
        EXPECT_EQ(balance->getComponent<Text>()->text, "1259");
    }
}

TEST_F(MenuScreens, TheMissionsScreenOpensWithItsMissionsOnView) {
    openMenu();
    press("Canvas/Title/MissionsButton");
    frames(30);  // the list's show animation runs its quarter second
    Object* goals = findPath(world, "Canvas/MissionsPanel/Goals");
    ASSERT_NE(goals, nullptr);
    EXPECT_TRUE(goals->getComponent<Animator>()->getBool("Show"));
    EXPECT_NEAR(goals->getComponent<CanvasGroup>()->alpha, 1.0f, 1e-3f);
    EXPECT_EQ(findPath(world, "Canvas/MissionsPanel/Header/text")->getComponent<Text>()->text, "Missions :");
    for (const char* row : {"Row0", "Row1", "Row2"})
        EXPECT_FALSE(goals->findChild(row)->getComponent<Text>()->text.empty()) << row;

    // Closed and opened again, it is on view again.
    press("Canvas/MissionsPanel/Header");
    press("Canvas/MissionsPanel/Close");
    press("Canvas/Title/MissionsButton");
    frames(30);
    EXPECT_TRUE(goals->getComponent<Animator>()->getBool("Show"));
    EXPECT_NEAR(goals->getComponent<CanvasGroup>()->alpha, 1.0f, 1e-3f);
}

}  // namespace

// The workshop's lists as a finger drags them: what lies outside a list is cut at its
// edges, not drawn over the screen around it; and the stretched buttons keep their
// rounded corners (nine-slice) whatever their size.
TEST_F(MenuScreens, ListsClipWhatTheyScrollAndButtonsStretchByTheirInsets) {
    struct List {
        const char* panel;
        const char* tab;  // pressed first, or null
        const char* list;
    };
    for (const List& l : {List{"Shop", nullptr, "Canvas/Shop/Ships/List"},
                          List{"Shop", "Canvas/Shop/ThemesTab", "Canvas/Shop/Themes/List"},
                          List{"Upgrades", nullptr, "Canvas/Upgrades/UpgradeTab/List"}}) {
        SCOPED_TRACE(l.list);
        openMenu(l.panel);
        if (l.tab) press(l.tab);
        Object* list = findPath(world, l.list);
        ASSERT_TRUE(list && list->activeInHierarchy());
        const Rect r = screenRectOf(*list);
        // Half a page along, the finger still down.
        const float y = r.y + r.height * 0.5f;
        world.input().fingerDown(0, {r.x + r.width * 0.8f, y});
        frames(1);
        for (int i = 1; i <= 8; ++i) {
            world.input().fingerMove(0, {r.x + r.width * (0.8f - 0.05f * static_cast<float>(i)), y});
            frames(1);
        }
        DrawList drawn;
        buildDrawList(world, drawn);
        int inside = 0, cut = 0;
        for (const DrawItem& d : drawn.items) {
            if (!d.source || !under(&d.source->object(), *list) || &d.source->object() == list) continue;
            ++inside;
            EXPECT_TRUE(d.clipped) << d.source->object().path() << " is drawn unclipped";
            EXPECT_GE(d.clip.x, r.x - 0.5f);
            EXPECT_GE(d.clip.y, r.y - 0.5f);
            EXPECT_LE(d.clip.x + d.clip.width, r.x + r.width + 0.5f);
            EXPECT_LE(d.clip.y + d.clip.height, r.y + r.height + 0.5f);
            if (d.rect.x < r.x || d.rect.x + d.rect.width > r.x + r.width) ++cut;
        }
        EXPECT_GT(inside, 0);
        EXPECT_GT(cut, 0) << "nothing reached past the list's edge: the drag did not move it";
        world.input().fingerUp(0);
        frames(60);
    }

    // Buttons of every size on the title, drawn with the rounded panel: sliced, not stretched.
    openMenu();
    DrawList drawn;
    buildDrawList(world, drawn);
    for (const char* button : {"Canvas/Title/Play", "Canvas/Title/Workshop", "Canvas/Title/MissionsButton"}) {
        const Object* o = findPath(world, button);
        ASSERT_NE(o, nullptr) << button;
        bool sliced = false;
        for (const DrawItem& d : drawn.items)
            if (d.source && &d.source->object() == o && d.kind == DrawKind::Image) sliced = d.sliceScale > 0;
        EXPECT_TRUE(sliced) << button;
    }
}

// Closed just as a run ended, the game opens again on the end panel: it shows the score
// the record kept for that run, not the fresh process's empty counters ("Run over 0").
TEST_F(MenuScreens, TheEndPanelAfterARelaunchShowsTheLastRunsScore) {
    world.store().setInt(keys::prevscore, 1234);
    openMenu("End");
    ASSERT_TRUE(shown("Canvas/End"));
    const Text* score = findPath(world, "Canvas/End/Score")->getComponent<Text>();
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->text, "1234");
}

// The boot scene's tip is drawn over the intro clip, whose card is one of the video
// service's full-screen screens, not under it.
TEST_F(MenuScreens, TheIntroTipShowsOverTheIntroClip) {
    world.loadScene("sc_Intro");
    frames(1);  // loaded; the test services end the clip at once, so look now
    const Object* tip = findPath(world, "Canvas/Tip");
    ASSERT_NE(tip, nullptr);
    const Object* root = tip;
    while (root->parent()) root = root->parent();
    const Canvas* canvas = root->getComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->sortingOrder, overlay::kSortingOrder);
}

// A fresh Stats page reads one way for every number: "0", not "-" for some and "0" for others.
TEST_F(MenuScreens, AFreshStatsPageShowsEveryNumberAlike) {
    openMenu();
    press("Canvas/Title/StatsButton");
    ASSERT_TRUE(shown("Canvas/Statistics"));
    std::vector<Text*> texts;
    findPath(world, "Canvas/Statistics")->getComponentsInChildren(texts);
    int numbers = 0;
    for (const Text* t : texts) {
        EXPECT_NE(t->text, "-") << t->object().path();
        numbers += t->text == "0";
    }
    EXPECT_EQ(numbers, 12);
}
