// Themes: the look applied in every scene, buying and selecting from the themes tab, the
// random theme and its rising price, the gradient background, and the menu's list helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game.h"
#include "platform/audio_source.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/button.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"
#include "platform/widgets/scroll_snap.h"
#include "platform/widgets/toggle.h"
#include "progression/display_theme_price.h"
#include "progression/gradient_background.h"
#include "progression/post_process_volume_script.h"
#include "progression/profile_dynamic_content_controller.h"
#include "progression/purchase_theme.h"
#include "progression/shop_item_profile.h"
#include "progression/snap_scroll_rect.h"
#include "platform/render_model.h"
#include "run/keys.h"
#include "run/side_border.h"
#include "support/shipped_game.h"

using namespace vorsilt;
using engine::Color;
using engine::Object;
using engine::RectTransform;
using engine::Vec2;

namespace {

// Sixty of these steps make one second, so a frame count in a test converts straight into time:
// 130 frames are about 2.17 seconds.
constexpr double kFrame = 1.0 / 60;
// The order matters. "Original" is the first entry, and a panel's index is its position here, so
// "Dusk" is panel 4.
const std::vector<std::string> kThemes = {"Original", "Ember", "Tide", "Moss", "Dusk", "Mono"};

// Each profile is named after its theme, so "Tide" maps to "TideProfile" and a test can tell from
// the profile alone which theme is showing.
ThemeMap themeMap(const std::vector<std::string>& names) {
    ThemeMap m;
    for (const std::string& n : names) m.emplace_back(n, engine::ProfileRef{n + "Profile"});
    return m;
}

// A world with the scene's effects volume and, when asked, the themes tab.
struct Rig {
    // The world owns the objects. The pointers below only refer to them and stay null until a
    // helper fills them: volume() sets ppv, list() sets canvas unless it is set already, and
    // shop() sets diamondShop and button.
    engine::World world;
    Object* canvas = nullptr;
    Object* ppv = nullptr;
    Object* diamondShop = nullptr;
    Object* button = nullptr;

    // The saved record. A theme is owned when the record has a key with the theme's own name,
    // while the selected one is stored under keys::theme.
    engine::Store& record() { return world.store(); }

    RectTransform& rect(const std::string& name, Object* parent, Vec2 size) {
        Object& o = world.createObject(name, parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.sizeDelta = size;
        return rt;
    }

    // The effects volume with its theme script, built as a scene builds it.
    engine::PostProcessVolume& volume(const std::vector<std::string>& names = kThemes) {
        // The script applies the stored theme during this build, with no frame needed, so a test
        // that wants another starting theme must write it to the record before calling this.
        world.beginBuild();
        Object& o = world.createObject("PPV");
        auto& v = o.addComponent<engine::PostProcessVolume>();
        // The map goes in before endBuild() so that the script has its themes when it looks up the
        // stored one.
        o.addComponent<PostProcessVolumeScript>().ThemeDictionary = themeMap(names);
        world.endBuild();
        ppv = &o;
        return v;
    }
    engine::PostProcessVolume& look() { return *ppv->getComponent<engine::PostProcessVolume>(); }

    // A horizontal snapping list under the canvas, one panel per name; with
    // `indicatorToggles` >= 0 a page indicator with that many toggles.
    engine::ScrollSnap& list(const std::vector<std::string>& panels, int indicatorToggles = -1) {
        // The canvas is made once and shared, so the list, the tab and any later labels hang under
        // the same root. This helper opens no build of its own; callers wrap it in beginBuild()
        // and endBuild().
        if (!canvas) {
            canvas = &world.createObject("Canvas");
            canvas->addComponent<engine::Canvas>();
        }
        RectTransform& view = rect("List", canvas, {400, 300});
        RectTransform& content = rect("Content", &view.object(), {400, 300});
        for (const std::string& n : panels) {
            RectTransform& p = rect(n, &content.object(), {400, 300});
            p.object().addComponent<engine::Image>().sprite = {"themes_panel"};
            // Every test panel costs 500, the figure that the buying test's 500 and 499 are
            // measured against.
            p.object().addComponent<ShopItemProfile>().cost = 500;
        }
        auto& scroll = view.object().addComponent<engine::ScrollRect>();
        scroll.content = &content;
        scroll.vertical = false;
        auto& snap = view.object().addComponent<engine::ScrollSnap>();
        // The default of -1 leaves pageIndicator unset, while 0 would make an indicator that has
        // no toggles.
        if (indicatorToggles >= 0) {
            RectTransform& ind = rect("Indicator", canvas, {0, 20});
            auto& group = ind.object().addComponent<engine::ToggleGroup>();
            for (int i = 0; i < indicatorToggles; ++i) {
                auto& t = rect("Dot", &ind.object(), {20, 20}).object().addComponent<engine::Toggle>();
                t.group = &group;
            }
            snap.pageIndicator = &ind.object();
        }
        return snap;
    }

    // The themes tab: a panel per theme, the random-theme objects (those in `active` start
    // active), its button and the diamond shop.
    PurchaseTheme& shop(const std::vector<std::string>& active, const std::vector<std::string>& names = kThemes) {
        // An effects volume the test built earlier is kept, which lets its map differ from the
        // panels made here. The call comes before beginBuild() because volume() runs a complete
        // build itself.
        if (!ppv) volume(names);
        world.beginBuild();
        engine::ScrollSnap& snap = list(names);
        // The tab starts hidden and is switched on, as the workshop's tab button does.
        Object& tab = world.createObject("Themes", canvas);
        // With the tab hidden through the build, PurchaseTheme has its list, volume and diamond
        // shop set before it becomes active. Anything the record should hold when the tab opens
        // must be written before shop() is called.
        tab.setActive(false);
        Object& random = world.createObject("Random", &tab);
        for (const std::string& n : names) {
            Object& item = world.createObject(n, &random);
            // One child per item, the same shape the shipped content is checked for in the last
            // test.
            world.createObject("Mark", &item);
            // An item's active flag marks it as obtained for the random purchase. The opening
            // price is counted from these flags, so `active` decides it: two names give 200.
            item.setActive(std::find(active.begin(), active.end(), n) != active.end());
        }
        random.addComponent<engine::AudioSource>().clip = "purchase";
        auto& p = random.addComponent<PurchaseTheme>();
        p.ScrollSnap = &snap;
        p.PPV = ppv;
        diamondShop = &world.createObject("DiamondShop", canvas);
        diamondShop->setActive(false);
        p.diamondShop = diamondShop;
        // A plain object is enough here, since the random purchase only receives it as the thing
        // to hide once no theme is left to draw.
        button = &world.createObject("RandomButton", canvas);
        world.endBuild();
        tab.setActive(true);
        // One frame after the tab is switched on, so tests start from a tab that has already run
        // an update.
        world.frame(kFrame);
        return p;
    }
    engine::ScrollSnap& tabList(PurchaseTheme& p) { return p.ScrollSnap.deref(); }
    // Finds the panel by name and jumps to it, then runs a frame so that SetTheme() acts on that
    // panel. A name with no panel leaves the list where it was.
    void showPanel(PurchaseTheme& p, const std::string& name) {
        engine::ScrollSnap& l = tabList(p);
        for (int i = 0; i < l.panelCount(); ++i)
            if (l.panel(i)->name == name) l.jumpToPanel(i);
        world.frame(kFrame);
    }
    // Reads each direct child's own flag in child order, so the "Mark" objects are not counted and
    // hiding the whole tab would not change the answer.
    std::vector<std::string> activeItems(PurchaseTheme& p) const {
        std::vector<std::string> out;
        for (const Object* c : p.object().children())
            if (c->activeSelf()) out.push_back(c->name);
        return out;
    }
};

class ThemesTest : public ::testing::Test {
protected:
    // Static values such as PurchaseTheme::incPrice and SideBorder::enemyHitColor belong to no
    // world and outlive a Rig. This runs once per test, so tests that build a Rig per case reset
    // again inside their loops.
    void SetUp() override { engine::resetSharedState(); }
};

// ---- the look in every scene --------------------------------------------------------------

TEST_F(ThemesTest, SceneStartAppliesTheStoredThemeAndAFreshRecordGetsOriginal) {
    Rig fresh;
    // The profile is checked straight after the build, before any frame, so the first picture
    // drawn already has the right look.
    EXPECT_EQ(fresh.volume().profile, "OriginalProfile");
    EXPECT_EQ(fresh.record().getString(keys::theme), "Original");
    EXPECT_TRUE(fresh.record().hasKey("Original"));

    Rig chosen;  // a player who picked "Tide" earlier
    chosen.record().setString(keys::theme, "Tide");
    EXPECT_EQ(chosen.volume().profile, "TideProfile");
    EXPECT_FALSE(chosen.record().hasKey("Original"));  // only a fresh record gets the default
}

TEST_F(ThemesTest, AStoredThemeWithNoProfileShowsTheDefaultLookAndKeepsTheRecord) {
    struct Case {
        std::vector<std::string> names;
        const char* shown;
    };
    // The fallback has three steps: "Original" if the map has it, otherwise the map's first entry
    // (here "Ember"), otherwise no profile at all.
    for (const Case& c : {Case{kThemes, "OriginalProfile"}, Case{{"Ember", "Tide"}, "EmberProfile"}, Case{{}, ""}}) {
        Rig r;
        r.record().setString(keys::theme, "Vanished");
        // Capturing starts before the volume is built because the message about the missing theme
        // may come while the scene starts.
        engine::LogCapture log;
        engine::PostProcessVolume& v = r.volume(c.names);
        // The extra frame shows that an update neither replaces the fallback look nor overwrites
        // the stored name.
        r.world.frame(kFrame);
        EXPECT_EQ(v.profile, c.shown);
        EXPECT_EQ(r.record().getString(keys::theme), "Vanished");
        EXPECT_TRUE(log.contains("Vanished"));
    }
}

TEST_F(ThemesTest, SetTempThemeShowsALookWithoutStoringIt) {
    Rig r;
    engine::PostProcessVolume& v = r.volume();
    auto* script = r.ppv->getComponent<PostProcessVolumeScript>();
    script->SetTempTheme("Moss");
    EXPECT_EQ(v.profile, "MossProfile");
    EXPECT_EQ(r.record().getString(keys::theme), "Original");
    engine::LogCapture log;
    // An unknown name leaves the last look in place, "MossProfile" and not the stored "Original",
    // and is logged once.
    script->SetTempTheme("Nowhere");
    EXPECT_EQ(v.profile, "MossProfile");
    EXPECT_EQ(log.count("Nowhere"), 1);
}

TEST_F(ThemesTest, TheDictionaryKeepsTheOrderContentWrote) {
    std::vector<std::string> errors;
    engine::LoadContext ctx;
    ctx.file = "sc_Menu/themes.json";
    ctx.errors = &errors;
    engine::OrderedMap<std::string> m;
    // Entries count from 0: entry 2 repeats the key "Zeta" and entry 3 has no "key" at all. Both
    // are left out and reported, and reading goes on, so two of the four remain.
    const auto j = engine::json::parse(R"([{"key": "Zeta", "value": "Z"}, {"key": "Alpha", "value": "A"},
                                           {"key": "Zeta", "value": "again"}, {"name": "x"}])");
    engine::Codec<engine::OrderedMap<std::string>>::read(j, m, ctx, "/ThemeDictionary");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].first, "Zeta");
    EXPECT_EQ(m[1].second, "A");
    ASSERT_EQ(errors.size(), 2u);  // the repeated key and the malformed entry, each placed
    EXPECT_NE(errors[0].find("/ThemeDictionary/2/key"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("/ThemeDictionary/3"), std::string::npos) << errors[1];
}

// ---- the themes tab -----------------------------------------------------------------------

TEST_F(ThemesTest, BuyingAPanelAtThePriceOrOneShort) {
    struct Case {
        int currency;
        bool bought;
    };
    // The price itself is enough: 500 - 500 leaves 0 and the theme is both owned and selected. At
    // 499 the balance, the record and the look stay as they were and the diamond shop opens
    // instead.
    for (Case c : {Case{500, true}, Case{499, false}}) {
        SCOPED_TRACE(c.currency);
        engine::resetSharedState();
        Rig r;
        r.record().setInt(keys::currency, c.currency);
        PurchaseTheme& tab = r.shop({"Original"});
        r.showPanel(tab, "Tide");
        tab.SetTheme();
        EXPECT_EQ(r.record().hasKey("Tide"), c.bought);
        EXPECT_EQ(r.record().getInt(keys::currency), c.bought ? 0 : c.currency);
        EXPECT_EQ(r.record().getString(keys::theme), c.bought ? "Tide" : "Original");
        EXPECT_EQ(r.look().profile, c.bought ? "TideProfile" : "OriginalProfile");
        EXPECT_EQ(r.diamondShop->activeSelf(), !c.bought);
        EXPECT_EQ(r.activeItems(tab), std::vector<std::string>{"Original"});  // a panel buy is not a random one
    }
}

TEST_F(ThemesTest, SelectingAnOwnedThemeChangesTheLookAtOnceForFree) {
    Rig r;
    // The balance of 40 is far below the panel's cost of 500, so a selection that tried to charge
    // would open the diamond shop and fail the test.
    r.record().setInt(keys::currency, 40);
    r.record().setInt("Moss", 1);
    PurchaseTheme& tab = r.shop({"Original"});
    r.showPanel(tab, "Moss");
    tab.SetTheme();
    EXPECT_EQ(r.record().getString(keys::theme), "Moss");
    EXPECT_EQ(r.look().profile, "MossProfile");
    EXPECT_EQ(r.record().getInt(keys::currency), 40);
    EXPECT_FALSE(r.diamondShop->activeSelf());
}

// Three states are told apart by two properties. The selected panel is white, an owned one is
// dimmed but keeps its own picture, and an unowned one is dimmed and shows the lock picture.
TEST_F(ThemesTest, PanelsShowSelectionAndOwnership) {
    Rig r;
    r.record().setString(keys::theme, "Ember");
    r.record().setInt("Ember", 1);
    r.record().setInt("Tide", 1);
    r.volume();
    r.world.beginBuild();
    r.list({"Ember", "Tide", "Moss"});
    r.world.endBuild();
    // The lock picture is assigned after the build but before the first frame, which is when the
    // panels take on their tint and sprite.
    for (const char* n : {"Ember", "Tide", "Moss"})
        r.world.find(n)->getComponent<ShopItemProfile>()->Lock = {"themes_lock"};
    r.world.frame(kFrame);
    struct Case {
        const char* panel;
        Color tint;
        const char* sprite;
    };
    const Color dim{0.6f, 0.6f, 0.6f, 0.35f};
    for (Case c : {Case{"Ember", Color::white(), "themes_panel"}, Case{"Tide", dim, "themes_panel"},
                   Case{"Moss", dim, "themes_lock"}}) {
        const auto* img = r.world.find(c.panel)->getComponent<engine::Image>();
        EXPECT_EQ(img->color, c.tint) << c.panel;
        EXPECT_EQ(img->sprite.name, c.sprite) << c.panel;
    }
}

// The opening position comes from matching the stored name against the panels: "Dusk" is at index
// 4. With no match initPanelSet stays false, here through three more frames, and the list rests on
// panel 0.
TEST_F(ThemesTest, TheListOpensOnTheSelectedThemeAndKeepsLookingForAnUnknownOne) {
    Rig r;
    r.record().setString(keys::theme, "Dusk");
    PurchaseTheme& tab = r.shop({"Original"});
    r.world.frame(kFrame);
    EXPECT_TRUE(tab.initPanelSet);
    EXPECT_EQ(r.tabList(tab).currentPanel(), 4);

    Rig lost;
    lost.record().setString(keys::theme, "Vanished");
    PurchaseTheme& other = lost.shop({"Original"});
    lost.world.frames(3, kFrame);
    EXPECT_FALSE(other.initPanelSet);
    EXPECT_EQ(lost.tabList(other).currentPanel(), 0);
}

TEST_F(ThemesTest, RandomThemesCostTheCountTimesAHundredThenRiseByAHundred) {
    Rig r;
    r.record().setInt(keys::currency, 1000);
    PurchaseTheme& tab = r.shop({"Original", "Ember"});
    EXPECT_EQ(tab.activeProfiles, 2);
    EXPECT_EQ(PurchaseTheme::incPrice, 200);

    // With two items active the price opens at 2 x 100. The balance runs 1000, 800, 600, 300 and
    // the price then stands at 400. The first press does not raise the price; the second and third
    // each add 100.
    const int paid[] = {200, 200, 300};
    int left = 1000;
    for (int price : paid) {
        const auto before = r.activeItems(tab);
        tab.PurchaseRandomTheme(r.button);
        left -= price;
        EXPECT_EQ(r.record().getInt(keys::currency), left);
        const auto after = r.activeItems(tab);
        ASSERT_EQ(after.size(), before.size() + 1);  // never one that was already active
        // The draw is random, so the test cannot name the theme. It compares the active items
        // before and after the press and checks that the newcomer is also in the record.
        for (const std::string& n : after) {
            if (std::find(before.begin(), before.end(), n) == before.end()) {
                EXPECT_TRUE(r.record().hasKey(n)) << n;
            }
        }
    }
    EXPECT_EQ(PurchaseTheme::incPrice, 400);
    EXPECT_EQ(r.record().getString(keys::theme), "Original");  // a random theme is owned, not selected

    // The label shows the price that the next press pays.
    r.world.beginBuild();
    // The label is created only after the three purchases, so it has to read the current shared
    // price and not the one the tab opened with.
    Object& label = r.world.createObject("Price", r.canvas);
    auto& text = label.addComponent<engine::Text>();
    label.addComponent<DisplayThemePrice>();
    r.world.endBuild();
    r.world.frame(kFrame);
    EXPECT_EQ(text.text, "400");
}

TEST_F(ThemesTest, ShortOfTheRandomPriceSaysSoForAMomentAndChangesNothing) {
    Rig r;
    // Two active items make the price 200, so this is one diamond short.
    r.record().setInt(keys::currency, 199);
    PurchaseTheme& tab = r.shop({"Original", "Ember"});
    r.world.beginBuild();
    Object& noticeObject = r.world.createObject("Notice", r.canvas);
    auto& notice = noticeObject.addComponent<engine::Text>();
    // The notice starts hidden, so finding it active later proves that the press switched it on.
    noticeObject.setActive(false);
    r.world.endBuild();
    tab.shortNotice = &notice;

    tab.PurchaseRandomTheme(r.button);
    EXPECT_EQ(r.record().getInt(keys::currency), 199);
    EXPECT_EQ(r.activeItems(tab).size(), 2u);
    EXPECT_EQ(PurchaseTheme::incPrice, 200);
    EXPECT_TRUE(r.button->activeSelf());
    EXPECT_TRUE(noticeObject.activeSelf());
    EXPECT_EQ(notice.text, "Not enough diamonds");
    // After 60 frames, one second, the notice is still up. After 70 more, about 2.17 seconds in
    // all, it must be gone.
    r.world.frames(60, kFrame);
    EXPECT_TRUE(noticeObject.activeSelf());
    r.world.frames(70, kFrame);
    EXPECT_FALSE(noticeObject.activeSelf());
}

// Themes the record owns (bought from their panels, or at random in an earlier visit, whose
// objects start inactive again) are never drawn, so no press pays for a theme twice.
TEST_F(ThemesTest, ARandomThemeIsAlwaysOneTheRecordDoesNotOwn) {
    struct Case {
        const char* what;
        std::vector<std::string> ownedBeforeTheTab, ownedAfter;
        int expectedPrice;  // of the first press
    };
    // Both cases leave only "Dusk" and "Mono" unowned; they differ in when the price is counted.
    // Themes owned before the tab opens count towards it, so "Original" and three more give 400.
    // Themes bought afterwards do not, so "Original" alone gives 100.
    const Case cases[] = {
        {"owned in an earlier visit", {"Ember", "Tide", "Moss"}, {}, 400},
        {"bought from its panel since the tab opened", {}, {"Ember", "Tide", "Moss"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::resetSharedState();
        Rig r;
        // Far more than the presses can cost, so only the lack of unowned themes can stop a
        // purchase.
        r.record().setInt(keys::currency, 100000);
        for (const std::string& n : c.ownedBeforeTheTab) r.record().setInt(n, 1);
        PurchaseTheme& tab = r.shop({"Original"});
        for (const std::string& n : c.ownedAfter) r.record().setInt(n, 1);
        // This holds the balance before the next press, not a sum spent; subtracting the balance
        // after the press gives the price charged.
        int paid = r.record().getInt(keys::currency);
        std::vector<std::string> drawn;
        for (int press = 0; press < 4; ++press) {
            std::vector<std::string> ownedBefore;
            for (const std::string& n : kThemes) {
                if (r.record().hasKey(n)) ownedBefore.push_back(n);
            }
            tab.PurchaseRandomTheme(r.button);
            // A draw is recognised by a key that was missing before the press and is there after
            // it. A second draw of an owned theme would add no key, and the final list would come
            // up short.
            for (const std::string& n : kThemes) {
                const bool isNew = std::find(ownedBefore.begin(), ownedBefore.end(), n) == ownedBefore.end();
                if (isNew && r.record().hasKey(n)) drawn.push_back(n);
            }
            if (press == 0) {
                EXPECT_EQ(paid - r.record().getInt(keys::currency), c.expectedPrice);
            }
            paid = r.record().getInt(keys::currency);
        }
        // Two themes were left unowned: two presses buy them, the third hides the button.
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (std::vector<std::string>{"Dusk", "Mono"}));
        EXPECT_FALSE(r.button->activeSelf());
        EXPECT_EQ(r.record().getInt(keys::currency), paid);
    }
}

TEST_F(ThemesTest, WithEveryThemeObtainedTheRandomPurchaseEndsAndChargesNothing) {
    {
        Rig r;  // every object active: the button goes
        r.record().setInt(keys::currency, 5000);
        PurchaseTheme& tab = r.shop(kThemes);
        tab.PurchaseRandomTheme(r.button);
        EXPECT_FALSE(r.button->activeSelf());
        EXPECT_EQ(r.record().getInt(keys::currency), 5000);

        engine::LogCapture log;
        tab.GetInactiveTheme("Ember");  // asked directly, it ends and writes nothing
        EXPECT_FALSE(r.record().hasKey("Ember"));
        EXPECT_TRUE(log.contains("already obtained"));
    }
    {
        // A theme of the map without its object: the count never reaches the names, but
        // the draw still ends and nothing is charged.
        engine::resetSharedState();
        Rig r;
        std::vector<std::string> names = kThemes;
        names.push_back("Ghost");
        // The volume is built first with seven names. shop() finds it and keeps it, so the map has
        // "Ghost" while the tab has only the six usual items.
        r.volume(names);
        r.record().setInt(keys::currency, 5000);
        // Capturing starts after the volume is built, so the message about "Ghost" has to come
        // from opening the tab.
        engine::LogCapture log;
        PurchaseTheme& tab = r.shop(kThemes, kThemes);
        EXPECT_TRUE(log.contains("Ghost"));  // the shape content broke is named
        tab.PurchaseRandomTheme(r.button);
        EXPECT_EQ(r.record().getInt(keys::currency), 5000);
        EXPECT_FALSE(r.button->activeSelf());
        EXPECT_FALSE(r.record().hasKey("Ghost"));
    }
}

// ---- gradient background ------------------------------------------------------------------

TEST_F(ThemesTest, FindComplimentTurnsTheHueHalfwayAndDarkens) {
    struct Case {
        Color in, out;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 0.7f, 0.7f, 1}},        // red: hue 0 -> 0.5 (cyan), value 1 -> 0.7
        {{0, 0, 1, 0.2f}, {0.7f, 0.7f, 0, 1}},     // blue (hue 2/3) -> yellow; alpha comes back 1
        {{0, 0, 0, 0}, {0, 0, 0, 1}},              // black stays black: value below 0 reads as 0
        {{0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}},
    };
    for (const Case& c : cases) {
        // The hue moves by 0.5 and wraps round: blue at 2/3 goes to 7/6, which is 1/6, yellow. The
        // value drops by 0.3 and stops at 0, so grey 0.5 becomes 0.2 and black stays black.
        const Color got = GradientBackground::FindCompliment(c.in);
        EXPECT_NEAR(got.r, c.out.r, 1e-5f);
        EXPECT_NEAR(got.g, c.out.g, 1e-5f);
        EXPECT_NEAR(got.b, c.out.b, 1e-5f);
        EXPECT_EQ(got.a, c.out.a);
    }
}

TEST_F(ThemesTest, TheBackgroundDriftsTowardsTheComplementOfTheEnemyHitColour) {
    Rig r;
    r.world.beginBuild();
    Object& bg = r.world.createObject("Background");
    bg.addComponent<engine::SpriteRenderer>().color = {1, 1, 1, 0.25f};
    bg.addComponent<GradientBackground>();
    r.world.endBuild();
    EXPECT_EQ(GradientBackground::startColor, (Color{1, 1, 1, 0.25f}));
    EXPECT_EQ(GradientBackground::thisOne.get(), &bg);

    // The hit colour changes after the background has started, so the target has to be worked out
    // while running. The complement of red is (0, 0.7, 0.7).
    SideBorder::enemyHitColor = Color::red();
    const auto& pic = bg.getComponent<engine::SpriteRenderer>()->color;
    // The step is the frame time multiplied by the distance left: red goes 1 + (0 - 1) x 0.1 = 0.9
    // and green 1 + (0.7 - 1) x 0.1 = 0.97.
    r.world.frame(0.1);  // one tenth of the way
    EXPECT_NEAR(pic.r, 0.9f, 1e-5f);
    EXPECT_NEAR(pic.g, 0.97f, 1e-5f);
    EXPECT_NEAR(pic.a, 0.25f, 1e-6f);  // the picture keeps its own alpha
    r.world.frames(600, kFrame);  // ten seconds: within e^-10 of the target
    EXPECT_NEAR(pic.r, 0, 1e-3f);
    EXPECT_NEAR(pic.g, 0.7f, 1e-3f);
    EXPECT_NEAR(pic.b, 0.7f, 1e-3f);
}

// ---- list helpers -------------------------------------------------------------------------

TEST_F(ThemesTest, SnapPointsRunEvenlyFromZeroToOne) {
    struct Case {
        int screens;
        std::vector<float> points;
    };
    for (const Case& c : {Case{5, {0, 0.25f, 0.5f, 0.75f, 1}}, Case{2, {0, 1}}, Case{1, {}}}) {
        Rig r;
        r.world.beginBuild();
        Object& o = r.world.createObject("View");
        o.addComponent<RectTransform>();
        auto& view = o.addComponent<engine::ScrollRect>();
        // Turned off here so that the last check in the loop proves the component turns it on
        // itself.
        view.inertia = false;
        auto& s = o.addComponent<snapScrollRect>();
        s.screens = c.screens;
        r.world.endBuild();
        EXPECT_EQ(s.points, c.points) << c.screens;
        if (c.screens >= 2) {
            EXPECT_FLOAT_EQ(s.stepSize, 1.0f / static_cast<float>(c.screens - 1));
        }
        EXPECT_TRUE(view.inertia);
    }
    EXPECT_EQ(snapScrollRect::FindNearest(0.125f, {0, 0.25f, 0.5f}), 0);  // a tie goes low
    EXPECT_EQ(snapScrollRect::FindNearest(0.9f, {0, 0.25f, 0.5f}), 2);
}

TEST_F(ThemesTest, AFlickPastTheCutoffTurnsOnePageAndTheViewGlidesThere) {
    struct Case {
        Vec2 velocity;
        float target;
    };
    // Five screens put the points 0.25 apart and the drag starts at 0.5, index 2. A fast negative
    // sideways speed moves to index 3 and a fast positive one to index 1. Below the cutoff of 300
    // the position decides, and 0.52 is nearest to 0.5.
    const Case cases[] = {
        {{-500, 0}, 0.75f},  // to the next point
        {{500, 0}, 0.25f},   // to the previous one
        {{0.5f, 600}, 0.5f}, // fast, but between 0 and 1 sideways: stays
        {{-100, 0}, 0.5f},   // too slow: the nearest point
    };
    for (const Case& c : cases) {
        Rig r;
        r.world.beginBuild();
        r.canvas = &r.world.createObject("Canvas");
        r.canvas->addComponent<engine::Canvas>();
        RectTransform& v = r.rect("View", r.canvas, {400, 300});
        // The content is five views wide (5 x 400), matching the five screens set below.
        RectTransform& content = r.rect("Content", &v.object(), {2000, 300});
        auto& view = v.object().addComponent<engine::ScrollRect>();
        view.content = &content;
        view.vertical = false;
        view.movementType = engine::ScrollMovement::Clamped;
        auto& s = v.object().addComponent<snapScrollRect>();
        s.screens = 5;
        s.snapSpeed = 10;
        s.inertiaCutoffMagnitude = 300;
        r.world.endBuild();
        r.world.frame(kFrame);

        view.setHorizontalNormalizedPosition(0.5f);
        // OnDrag() must come before DragEnd(): it records the point nearest the start of the drag,
        // and a flick turns one page from there.
        s.OnDrag();
        EXPECT_EQ(s.dragStartNearest, 2);
        view.setHorizontalNormalizedPosition(0.52f);
        view.velocity = c.velocity;
        s.DragEnd();
        // Clears the flick's speed, so what moves the view from here is the glide towards targetH
        // and not leftover scrolling.
        view.stopMovement();
        EXPECT_TRUE(s.LerpH);
        EXPECT_FALSE(s.LerpV);  // the view does not scroll vertically
        EXPECT_FLOAT_EQ(s.targetH, c.target) << c.velocity.x;
        EXPECT_TRUE(s.dragInit);
        // Four seconds are enough for the glide to finish: LerpH has gone back to false and the
        // view is within 0.0001 of its target.
        r.world.frames(240, kFrame);
        EXPECT_FALSE(s.LerpH);
        EXPECT_NEAR(view.horizontalNormalizedPosition(), c.target, 1e-4f);
    }
}

TEST_F(ThemesTest, AddingAndRemovingPanelsKeepsOneIndicatorTogglePerPanel) {
    Rig r;
    r.world.beginBuild();
    engine::ScrollSnap& snap = r.list({"A", "B"}, 2);
    // The panel and the dot are templates, not scene objects; the controller makes its new panels
    // and toggles from them.
    Object& panelTemplate = r.world.createTemplate("Panel");
    panelTemplate.addComponent<RectTransform>().sizeDelta = {400, 300};
    panelTemplate.addComponent<engine::Image>();
    Object& dot = r.world.createTemplate("Dot");
    dot.addComponent<RectTransform>().sizeDelta = {20, 20};
    dot.addComponent<engine::Toggle>();
    auto& c = snap.object().addComponent<ProfileDynamicContentController>();
    c.panel = &panelTemplate;
    c.toggle = &dot;
    r.world.endBuild();
    r.world.frame(kFrame);
    Object& indicator = snap.pageIndicator.deref();
    // The dot's width of 20 scaled by 540 / 2048 comes to about 5.27.
    EXPECT_FLOAT_EQ(c.toggleWidth, 20 * 540.0f / 2048);

    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < snap.panelCount(); ++i) out.push_back(snap.panel(i)->name);
        return out;
    };
    c.AddToFront();
    c.AddToBack();
    r.world.frame(kFrame);
    // The number in a new panel's name is the index it was added at. The front one gets 0, which
    // makes three panels, so the back one gets 3.
    EXPECT_EQ(names(), (std::vector<std::string>{"poop0", "A", "B", "poop3"}));
    // Two toggles were there at the start and each added panel brought one more, so the indicator
    // still matches the list.
    EXPECT_EQ(indicator.childCount(), 4);
    const Color tint = snap.panel(0)->getComponent<engine::Image>()->color;
    for (float ch : {tint.r, tint.g, tint.b}) {
        EXPECT_LT(ch, 1.0f);
        EXPECT_NEAR(ch * 255, std::round(ch * 255), 1e-3f);  // whole steps of 1/255
    }

    // Four panels go to three here. The three calls to RemoveFromBack() after Remove(7) empty the
    // list, and the fourth finds nothing to remove.
    c.RemoveFromFront();
    EXPECT_EQ(indicator.childCount(), 3);  // gone at once
    c.Remove(7);                           // no such panel: nothing changes
    c.RemoveFromBack();
    c.RemoveFromBack();
    c.RemoveFromBack();
    c.RemoveFromBack();  // an empty list: nothing to do
    r.world.frame(kFrame);
    EXPECT_EQ(snap.panelCount(), 0);
    EXPECT_EQ(indicator.childCount(), 0);
}

TEST_F(ThemesTest, TypedPanelNumbersThatAreNotNumbersChangeNothing) {
    Rig r;
    r.world.beginBuild();
    engine::ScrollSnap& snap = r.list({"A", "B"}, 2);
    Object& dot = r.world.createTemplate("Dot");
    dot.addComponent<RectTransform>();
    dot.addComponent<engine::Toggle>();
    Object& field = r.world.createObject("Remove", r.canvas);
    field.addComponent<RectTransform>();
    auto& input = field.addComponent<engine::InputField>();
    auto& c = snap.object().addComponent<ProfileDynamicContentController>();
    // The panel template is left unset because this test only removes panels.
    c.toggle = &dot;
    c.removeInput = &input;
    r.world.endBuild();
    r.world.frame(kFrame);
    engine::LogCapture log;
    // "1x" is the telling case: a parser that stops at the first bad character would read 1 and
    // remove a panel. The whole text has to be a number.
    for (const char* typed : {"", "x1", "1x"}) {
        // The text is set without notifying listeners, so the explicit call below is what triggers
        // each attempt and the three log lines can be counted exactly.
        input.setTextWithoutNotify(typed);
        c.RemoveAtIndex();
    }
    EXPECT_EQ(snap.panelCount(), 2);
    EXPECT_EQ(log.count("is not a panel number"), 3);
    // Typed numbers count from 0, so "1" removes the second panel, "B", and leaves "A".
    input.setTextWithoutNotify("1");
    c.RemoveAtIndex();
    r.world.frame(kFrame);
    ASSERT_EQ(snap.panelCount(), 1);
    EXPECT_EQ(snap.panel(0)->name, "A");
}

// ---- the shipped content ------------------------------------------------------------------

TEST_F(ThemesTest, TheShippedThemesTabSellsEveryThemeAndTheRunShowsTheChoice) {
    engine::World world;
    engine::Content content;
    ASSERT_TRUE(loadShippedGame(world, content));
    world.store().setInt(keys::currency, 2000);
    // The record is filled before the menu scene loads, since the scene reads it as it starts.
    world.store().setString(keys::menuPanel, "Shop");
    world.loadScene("sc_Menu");
    world.frame(kFrame);
    Object* tabRoot = world.find("Canvas")->findChild("Shop/Themes");
    ASSERT_NE(tabRoot, nullptr);
    tabRoot->setActive(true);
    world.frames(2, kFrame);
    ASSERT_TRUE(tabRoot->activeInHierarchy());

    // A copy, not a reference, because loading the run scene later replaces this volume and the
    // two maps are compared at the end.
    const ThemeMap menuThemes = world.find("ThemeVolume")->getComponent<PostProcessVolumeScript>()->ThemeDictionary;
    ASSERT_GE(menuThemes.size(), 8u);
    auto* fx = world.system<engine::EffectsSystem>();
    auto* tab = tabRoot->findChild("RandomThemes")->getComponent<PurchaseTheme>();
    engine::ScrollSnap& list = tab->ScrollSnap.deref();
    ASSERT_EQ(list.panelCount(), static_cast<int>(menuThemes.size()));
    // Panels and map entries must match by position as well as by name, each profile must exist
    // among the loaded effects, and each theme needs an item with one child under the random-theme
    // object.
    for (int i = 0; i < list.panelCount(); ++i) {
        const std::string& name = menuThemes[static_cast<size_t>(i)].first;
        EXPECT_NE(fx->profiles().find(menuThemes[static_cast<size_t>(i)].second.name), nullptr) << name;
        EXPECT_EQ(list.panel(i)->name, name);
        const Object* item = tab->object().findChild(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->childCount(), 1) << name;
    }
    EXPECT_EQ(PurchaseTheme::incPrice, 100);  // "Original" alone starts obtained
    EXPECT_EQ(fx->profileInForce()->name, "Original");

    list.jumpToPanel(1);
    world.frame(kFrame);
    // The name and the price are copied before the press, and the name is needed again after the
    // menu scene has been replaced.
    const std::string bought = list.panel(1)->name;
    const int price = list.panel(1)->getComponent<ShopItemProfile>()->cost;
    engine::findButton(world, "Canvas/Shop/Themes/SelectButton")->press();
    world.frames(2, kFrame);
    EXPECT_EQ(world.store().getInt(keys::currency), 2000 - price);
    EXPECT_EQ(fx->profileInForce()->name, bought);

    // The random button names itself by path; it buys a theme other than the two owned, at
    // the price the label showed when the tab opened.
    engine::findButton(world, "Canvas/Shop/Themes/RandomButton")->press();
    world.frame(kFrame);
    EXPECT_EQ(world.store().getInt(keys::currency), 2000 - price - 100);
    // The three are "Original", the theme bought from its panel and the one just drawn. Buying
    // from a panel does not activate an item by itself; the random press also activates items the
    // record already owns.
    EXPECT_EQ(tab->countActiveProfiles(), 3);
    EXPECT_TRUE(tab->object().findChild(bought)->activeSelf());

    world.store().setInt(keys::HowToPlay, 1);
    world.loadScene("sc_Game");
    world.frame(kFrame);
    const ThemeMap runThemes = world.find("ThemeVolume")->getComponent<PostProcessVolumeScript>()->ThemeDictionary;
    EXPECT_EQ(runThemes, menuThemes);
    // The run has its own volume, so the choice reaches it through the record and not through the
    // menu's objects.
    EXPECT_EQ(fx->profileInForce()->name, bought);
}

}  // namespace
