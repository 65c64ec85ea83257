// The menu's read-only displays: the diamond balance roll, the run's diamond counter, the
// statistics page, the version label, the diamond-shop hint and the title tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/keys.h"
#include "run/stats.h"
#include "ui/diamond_menu.h"
#include "ui/display_average_score.h"
#include "ui/display_average_time.h"
#include "ui/display_currency.h"
#include "ui/display_currency_ui.h"
#include "ui/display_diamonds.h"
#include "ui/display_diamonds_collected.h"
#include "ui/display_enemies_destroyed.h"
#include "ui/display_games_played.h"
#include "ui/display_high_score.h"
#include "ui/display_high_time.h"
#include "ui/display_record_stat.h"
#include "ui/display_seconds_played.h"
#include "ui/display_storage_kept.h"
#include "ui/display_version.h"
#include "ui/tips_and_tricks.h"

using namespace vorsilt;

namespace {

constexpr double kStep = 0.02;  // one physics step per frame

class DisplaysTest : public ::testing::Test {
protected:
    void SetUp() override { engine::resetSharedState(); }

    // A label with a designed text and a display of type D on it.
    template <class D>
    D& label(const std::string& designed = "") {
        // The text is filled in before the display is added, because the balance labels write to
        // it as soon as they are added: one test reads "0" without running a frame.
        engine::Object& o = world.createObject("Label");
        o.addComponent<engine::Text>().text = designed;
        return o.addComponent<D>();
    }
    // Returns a reference into the Text component, so it must not be kept after the label is
    // destroyed.
    static const std::string& textOf(const engine::Component& c) { return c.getComponent<engine::Text>()->text; }

    engine::World world;
};

// ---- the diamond balance ---------------------------------------------------------------

struct Roll {
    int bigSteps;  // steps of (jump + 1) before the single steps
    int stepSize;  // jump + 1, signed
};

// Runs a balance label from `from` to `to` and checks it takes `roll.bigSteps` big steps,
// then single steps, and lands exactly.
template <class D>
void expectRoll(engine::World& world, D& d, int from, int to, Roll roll, const char* name) {
    // The target goes into the record first, then the label is put back to the start value. This
    // way the roll begins at `from` whatever the label took on when it was added.
    world.store().setInt(keys::currency, to);
    d.displayedCurrency = from;
    int shown = from, steps = 0;
    // The limit stops the loop when a label never arrives. The longest row needs 1664 + 48 = 1712
    // frames.
    while (shown != to && steps < 100000) {
        world.frame(kStep);
        int delta = d.displayedCurrency - shown;
        // The change is checked frame by frame, so a label that reaches the right total with steps
        // of the wrong size, or in the wrong order, still fails.
        int want = steps < roll.bigSteps ? roll.stepSize : (to > from ? 1 : -1);
        ASSERT_EQ(delta, want) << name << " step " << steps << " at " << shown;
        shown = d.displayedCurrency;
        ++steps;
    }
    // The `template` keyword is required because D is a template parameter: without it the
    // compiler would read the `<` as a comparison.
    EXPECT_EQ(d.template getComponent<engine::Text>()->text, std::to_string(to)) << name;
    world.frames(3, kStep);
    // Guards against a label that reaches the target and then steps past it or swings around it.
    EXPECT_EQ(d.displayedCurrency, to) << name << " stays";
}

TEST_F(DisplaysTest, BalanceRollsInBigStepsThenSinglesForTheLastStretch) {
    // 0 -> 30000: 18 a step while more than 50 short (1664 steps end at 29952), then 48 ones.
    // The world label jumps 43 while more than 70 short (697 steps end at 29971), then 29 ones.
    // Down: 18 while more than 50 over, then ones; a 10-diamond purchase counts down by 1.
    struct Case {
        const char* name;
        int from, to;
        Roll menu, world;
    };
    // For 100 to 151 the menu label is 51 short, over its limit of 50, so it jumps once to 118 and
    // counts the other 33 one by one. The world label's limit is 70, so it takes 51 single steps.
    // Going down, both labels use the same 18, as the last row shows.
    const Case cases[] = {
        {"reset to 30000", 0, 30000, {1664, 18}, {697, 43}},
        {"small reward", 100, 150, {0, 1}, {0, 1}},
        {"reward just over the menu threshold", 100, 151, {1, 18}, {0, 1}},
        {"10-diamond purchase", 100, 90, {0, -1}, {0, -1}},
        {"big purchase", 1000, 0, {53, -18}, {53, -18}},  // 1000 - 18 * 53 = 46
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        // The label takes its start value from the record when it is added, so the record is set
        // first.
        world.store().setInt(keys::currency, c.from);
        auto& menu = label<DisplayCurrency>();
        expectRoll(world, menu, c.from, c.to, c.menu, c.name);
        world.destroy(menu.object());
        // The first roll left the target in the record, so the start value is put back before the
        // second label is made.
        world.store().setInt(keys::currency, c.from);
        auto& ui = label<displayCurrencyUI>();
        expectRoll(world, ui, c.from, c.to, c.world, c.name);
        world.destroy(ui.object());
        // Lets the destroyed labels go before the next row adds its own.
        world.frame(kStep);
    }
}

TEST_F(DisplaysTest, BalanceStartsAtTheStoredValueOrShowsZeroOnAFreshRecord) {
    auto& fresh = label<DisplayCurrency>("designed");
    // Read before any frame has run: adding the display is enough to replace the designed text.
    EXPECT_EQ(textOf(fresh), "0");
    EXPECT_EQ(fresh.displayedCurrency, 0);

    // The menu label made above stays in the world with its own value. It is not looked at again.
    world.store().setInt(keys::currency, 250);
    auto& stored = label<displayCurrencyUI>("designed");
    EXPECT_EQ(stored.displayedCurrency, 250);  // no roll from 0 when the menu opens
    world.frame(kStep);
    EXPECT_EQ(textOf(stored), "250");
}

TEST_F(DisplaysTest, RunDiamondCounterClimbsOneAFrameAndFourWhenFarBehind) {
    struct Case {
        int from, to;
        // The value expected after each frame. The length of the list also sets how many frames
        // the row runs.
        std::vector<int> frames;
    };
    // The change of pace in the second row: from 16 the +1 gives 17, still 13 behind, so 3 more
    // make 20. From 20 the +1 gives 21, only 9 behind, so it stays there and the next frame shows
    // 22.
    const Case cases[] = {
        {0, 3, {1, 2, 3, 3}},
        {0, 30, {4, 8, 12, 16, 20, 21, 22}},  // +3 more while over 10 behind after the +1
        {0, 12, {4, 5, 6}},
        {0, 11, {1, 2}},                      // 10 behind after the +1: no extra
        {9, 5, {9, 9}},                       // never counts down
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        auto& d = label<DisplayDiamonds>();
        // Set after the display is added and before the first frame, so counting starts at this
        // value.
        d.display = c.from;
        Stats::diamondsCollected = c.to;
        std::vector<int> shown;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            world.frame(1.0 / 60);
            shown.push_back(d.display);
        }
        EXPECT_EQ(shown, c.frames) << c.from << " -> " << c.to;
        EXPECT_EQ(textOf(d), std::to_string(c.frames.back()));
        world.destroy(d.object());
    }
}

// ---- the statistics page ---------------------------------------------------------------

TEST_F(DisplaysTest, StatisticsKeepTheirDesignedTextByEachDisplaysZeroRule) {
    struct Case {
        const char* display;
        // The displays are different template types, so the rows hold functions that build them. A
        // label is made only when its row runs, after the record has been emptied.
        std::function<engine::Component&()> make;
        std::string key;
        std::string absent, zero;  // texts with the key absent and with it at 0
    };
    // A text that none of the displays would write, so finding it later means that the label was
    // left alone.
    const std::string designed = "-";
    // Three rules appear in the table. A pair of "-" leaves the label alone for a missing key and
    // for 0. "-" with "0" leaves it alone only while the key is missing. RecordStat writes 0 in
    // both cases.
    const Case cases[] = {
        {"DiamondsCollected", [&]() -> engine::Component& { return label<DisplayDiamondsCollected>(designed); }, keys::diamondscollected, "-", "-"},
        {"EnemiesDestroyed", [&]() -> engine::Component& { return label<DisplayEnemiesDestroyed>(designed); }, keys::enemiesdestroyed, "-", "-"},
        {"GamesPlayed", [&]() -> engine::Component& { return label<DisplayGamesPlayed>(designed); }, keys::gamesfinished, "-", "-"},
        {"HighTime", [&]() -> engine::Component& { return label<DisplayHighTime>(designed); }, keys::hightime, "-", "-"},
        {"AverageScore", [&]() -> engine::Component& { return label<DisplayAverageScore>(designed); }, keys::averagescore, "-", "-"},
        {"AverageTime", [&]() -> engine::Component& { return label<DisplayAverageTime>(designed); }, keys::averagetimetraveled, "-", "-"},
        {"HighScore", [&]() -> engine::Component& { return label<DisplayHighScore>(designed); }, keys::highscore, "-", "0"},
        {"SecondsPlayed", [&]() -> engine::Component& { return label<DisplaySecondsPlayed>(designed); }, keys::timetraveled, "-", "0"},
        {"RecordStat", [&]() -> engine::Component& {
             auto& d = label<DisplayRecordStat>(designed);
             // Set after adding but before the first frame, which is when the row's text is first
             // checked.
             d.recordKey = keys::bulletsfired;
             return d;
         }, keys::bulletsfired, "0", "0"},
    };
    for (const Case& c : cases) {
        engine::resetSharedState();
        // The previous row left a value of 4321 in the record, so it is emptied to make the
        // missing-key case real.
        world.store().deleteAll();
        engine::Component& d = c.make();
        world.frame(1.0 / 60);
        EXPECT_EQ(textOf(d), c.absent) << c.display << ", no key";
        world.store().setInt(c.key, 0);
        world.frame(1.0 / 60);
        EXPECT_EQ(textOf(d), c.zero) << c.display << ", key at 0";
        // The non-zero value comes last. The check at 0 depends on the label still holding its
        // designed text, which 4321 replaces.
        world.store().setInt(c.key, 4321);
        world.frame(1.0 / 60);
        EXPECT_EQ(textOf(d), "4321") << c.display;
        world.destroy(d.object());
    }
}

TEST_F(DisplaysTest, VersionLabelPrefixesTheApplicationsVersion) {
    // Set before the label exists, because the text is read straight after adding it, with no
    // frame in between.
    world.app().version = "1.4.2";
    auto& v = label<DisplayVersion>("version");
    EXPECT_EQ(textOf(v), "v1.4.2");
}

TEST_F(DisplaysTest, StorageRowSaysWhetherTheDeviceKeepsProgressAndFollowsALateAnswer) {
    auto& row = label<DisplayStorageKept>("designed");
    world.frame(kStep);
    EXPECT_EQ(textOf(row), "");  // not known (or a file on the desktop): nothing to say
    // One label goes through the three answers in turn, ending with the unknown state again. A row
    // that was filled in once and then left would fail on the second answer, and one that never
    // clears on the third.
    for (const auto& [kept, text] : std::vector<std::pair<int, std::string>>{
             {0, DisplayStorageKept::kMayClear}, {1, DisplayStorageKept::kKept}, {-1, ""}}) {
        world.app().storageKept = kept;
        world.frame(kStep);
        EXPECT_EQ(textOf(row), text) << kept;
    }
}

TEST_F(DisplaysTest, DiamondShopHintHidesWhileTheShopIsOpenAndContrastsOnlyWithBlack) {
    engine::Object& camObj = world.createObject("Main Camera");
    camObj.setTag("MainCamera");
    auto& cam = camObj.addComponent<engine::Camera>();
    engine::Object& shop = world.createObject("DiamondShop");
    shop.setActive(false);
    auto& hint = label<diamondMenu>("Get diamonds");
    // The camera and the shop are handed over after the component is added, so both must be in
    // place before the first frame.
    hint.came = cam;
    hint.shop = shop;
    auto& text = *hint.getComponent<engine::Text>();

    struct Case {
        bool shopOpen;
        engine::Color background;
        // Visibility is read from the Text component's own switch. The hint's object stays active,
        // so its component can bring the text back when the shop closes.
        bool shown;
        engine::Color color;
    };
    // The rows run in order on the same objects, so the last one starts from a hint that the row
    // before it has hidden.
    const Case cases[] = {
        {false, engine::Color::black(), true, engine::Color::white()},
        {false, {0.01f, 0, 0, 1}, true, engine::Color::black()},   // only exact black counts
        {false, {0.94f, 0.94f, 0.97f, 1}, true, engine::Color::black()},
        {true, engine::Color::black(), false, engine::Color::black()},  // colour left as it was
        {false, engine::Color::black(), true, engine::Color::white()},  // back when the shop closes
    };
    for (const Case& c : cases) {
        shop.setActive(c.shopOpen);
        cam.backgroundColor = c.background;
        // Black is put back before each frame. In the fourth row the background is black and would
        // turn a visible hint white, so finding black there shows that a hidden hint's colour is
        // not touched.
        text.color = engine::Color::black();
        world.frame(1.0 / 60);
        EXPECT_EQ(text.enabled(), c.shown);
        EXPECT_EQ(text.color, c.color);
    }
}

// ---- the title tip ---------------------------------------------------------------------

std::vector<std::string> tipsFor(engine::World& world, const std::function<void(engine::Store&)>& record) {
    engine::resetSharedState();
    world.store().deleteAll();
    // The record is filled before the component is added, so the pool is built from the finished
    // record.
    record(world.store());
    engine::Object& o = world.createObject("Tip");
    auto& label = o.addComponent<engine::Text>();
    auto& tips = o.addComponent<TipsAndTricks>();
    // The label is assigned before the first frame, because the drawn tip is written to it during
    // that frame.
    tips.obj = label;
    world.frame(1.0 / 60);
    // Which tip comes up depends on the draw, so the check is only that it belongs to the pool.
    // The pool itself is returned for comparison.
    EXPECT_NE(std::find(tips.Tips.begin(), tips.Tips.end(), tips.Tip), tips.Tips.end());
    EXPECT_EQ(label.text, tips.Tip);
    world.destroy(o);
    return tips.Tips;
}

// These three open the pool whatever the record holds. Pools are compared entry by entry, so
// wording, spelling and order here have to match the component exactly.
const std::vector<std::string> kAlways = {
    "The screen will flash red the first time youre hit, a second hit before it fades : Game Over!",
    "Every kind of enemy has a powerup it can drop",
    "Upgrading the chance for enemies to drop powerups is a key to success"};
// Present until an odds upgrade that counts is in the record. The table below shows that snakes
// and bombers count and darters do not.
const std::vector<std::string> kNoOdds = {"Struggling? Try upgrading your chances for powerups in Upgrades",
                                          "Dont forget to upgrade your chances for powerups",
                                          "Upgrades are a quick way to improve"};
// The default closing group. Owning one of the ships that count replaces it with the four tips
// below, and the line about the circle's colour stands in both groups.
const std::vector<std::string> kNoShip = {"Purchase a ship in the workshop if you want to try something new",
                                          "Themes purchased in the workshop change the look of the whole game",
                                          "You can change your ship in the workshop",
                                          "The color of the circle inside enemy ships reflects their health"};
const std::vector<std::string> kPlayerTips = {
    "Moving the ship above the purple snakes makes them lose sight of you",
    "The color of the circle inside enemy ships reflects their health",
    "Five drones of a kind merge into a super drone",
    "Releasing the screen stops time and allows for you to figure out where you want to move"};

// Takes pointers so that the initializer list does not copy the vectors. The pool is built in the
// order given, which the comparison depends on.
std::vector<std::string> join(std::initializer_list<const std::vector<std::string>*> parts) {
    std::vector<std::string> out;
    for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
}

TEST_F(DisplaysTest, TipPoolDependsOnOddsUpgradesAndBoughtShips) {
    struct Case {
        const char* name;
        std::function<void(engine::Store&)> record;
        std::vector<std::string> pool;
    };
    // Sizes by row: a new player gets 3 + 3 + 4 = 10 tips, and the snakes upgrade drops the middle
    // group and leaves 7. Zeta swaps the last group for another of four, so 10 remain. The default
    // ship and Iota do not count as bought ships here.
    const Case cases[] = {
        {"new player: ten entries", [](engine::Store& s) { s.setInt(keys::defaultShip, 1); }, join({&kAlways, &kNoOdds, &kNoShip})},
        {"a snakes odds upgrade", [](engine::Store& s) { s.setInt("SnakesPowerUpOdds", 5); }, join({&kAlways, &kNoShip})},
        {"other kinds' upgrades do not count", [](engine::Store& s) { s.setInt("DartersPowerUpOdds", 5); },
         join({&kAlways, &kNoOdds, &kNoShip})},
        {"owns Zeta", [](engine::Store& s) { s.setInt("Zeta", 1); }, join({&kAlways, &kNoOdds, &kPlayerTips})},
        {"owns Omicron and bought bombers odds", [](engine::Store& s) {
             s.setInt("Omicron", 1);
             s.setInt("BombersPowerUpOdds", 10);
         }, join({&kAlways, &kPlayerTips})},
        {"owns Iota only", [](engine::Store& s) { s.setInt("Iota", 1); }, join({&kAlways, &kNoOdds, &kNoShip})},
    };
    for (const Case& c : cases) EXPECT_EQ(tipsFor(world, c.record), c.pool) << c.name;
}

TEST_F(DisplaysTest, EveryTipOfTheNewPlayersPoolCanBeDrawn) {
    std::set<std::string> drawn;
    // Each seed gives a new world with an empty record and a single draw. The loop stops once ten
    // different tips have come up. If the draws are even, a given tip is missed by 300 seeds with
    // a chance of about 0.9 to the power 300, or 2 in 10^14.
    for (uint64_t seed = 1; seed <= 300 && drawn.size() < 10; ++seed) {
        engine::resetSharedState();
        engine::World w(engine::WorldConfig{.seed = seed});
        engine::Object& o = w.createObject("Tip");
        auto& tips = o.addComponent<TipsAndTricks>();
        tips.obj = o.addComponent<engine::Text>();
        w.frame(1.0 / 60);
        drawn.insert(tips.Tip);
    }
    EXPECT_EQ(drawn.size(), 10u);  // the last entry too: the draw covers the whole list
}

TEST_F(DisplaysTest, SceneMayReplaceTheBoughtShipTips) {
    // The call leaves Mu in the record, so the second tip object below still counts as belonging
    // to an owner of a bought ship.
    auto pool = tipsFor(world, [](engine::Store& s) { s.setInt("Mu", 1); });
    EXPECT_EQ(pool.size(), 10u);
    engine::Object& o = world.createObject("Tip");
    auto& tips = o.addComponent<TipsAndTricks>();
    tips.obj = o.addComponent<engine::Text>();
    // Replaced after the component is added and before its first frame, so the pool takes the
    // scene's list. Ship tips close the pool, which is why back() finds it.
    tips.playerTips = {"Only this"};
    world.frame(1.0 / 60);
    EXPECT_EQ(tips.Tips.back(), "Only this");
}

}  // namespace
