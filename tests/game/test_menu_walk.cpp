// A new player's whole path through the game, headless, by pressing the real buttons of
// the shipped scenes: the intro, runs until a mission pays on the end panel, every menu
// screen, every setting, the reset, and a ship, a theme and an upgrade bought.
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "platform/audio_source.h"
#include "platform/content.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/toggle.h"
#include "progression/acheivements.h"
#include "run/keys.h"
#include "run/sim_driver.h"
#include "run/tags.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

class MenuWalk : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        ASSERT_TRUE(loadShippedGame(world, content));
        FakeServices::of(world.services()).adverts.setReady("rewardedVideo", true);
        ASSERT_NE(pilot, nullptr);
    }

    void frames(int n) { world.frames(n, kFrame); }
    Store& record() { return world.store(); }
    std::string scene() { return world.scene().name(); }
    bool shown(const char* path) {
        Object* o = findPath(world, path);
        return o && o->activeInHierarchy();
    }

    // Presses what is drawn at the centre of the object at `path`, as a finger would.
    void press(const char* path) {
        Object* o = findPath(world, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
        ASSERT_TRUE(clickAt(world, screenCenterOf(*o))) << "nothing to press at " << path;
        frames(3);
    }

    // Opens a title screen with its button, checks it shows, closes it with its own button.
    void visit(const char* button, const char* panel, const char* close) {
        press(button);
        EXPECT_TRUE(shown(panel)) << panel;
        press(close);
        EXPECT_FALSE(shown(panel)) << panel;
    }

    // Swipes a snapping list one panel on (right to left).
    void swipeNext(const char* list) {
        const Rect r = screenRectOf(*findPath(world, list));
        const float y = r.y + r.height * 0.5f;
        dragFrom(world, {r.x + r.width * 0.8f, y}, {r.x + r.width * 0.2f, y}, 12);
        frames(90);
    }

    // One run from the title or the end panel, flown by the simulator's bot (it touches
    // down once and drags, as a player does) until the ship is destroyed.
    void playOneRun(const char* startButton) {
        press(startButton);
        frames(5);
        ASSERT_EQ(scene(), names::sc_Game);
        if (shown("Canvas/HowToPlay")) press("Canvas/HowToPlay/Close");
        pilot->beginRun(world, runs++);
        world.setInputHook([this](World& w) { pilot->beforeFrame(w); });
        for (int i = 0; i < 60 * 400 && scene() == names::sc_Game; ++i) frames(1);
        frames(2);
        world.setInputHook(nullptr);
        ASSERT_EQ(scene(), names::sc_Menu) << "the run never ended";
        ASSERT_TRUE(shown("Canvas/End"));
    }

    World world;
    Content content;
    std::unique_ptr<SimDriver> pilot = makeSimDriver("default");
    int runs = 0;
};

}  // namespace

TEST_F(MenuWalk, ANewPlayerCanReachEveryScreenPlayBuyChangeSettingsAndReset) {
    // The intro plays its clip and hands over to the menu's title.
    world.loadScene("sc_Intro");
    frames(5);
    FakeServices::of(world.services()).video.finish();
    frames(10);
    ASSERT_EQ(scene(), names::sc_Menu);
    ASSERT_TRUE(shown("Canvas/Title"));

    // Runs until a mission completes; its reward is paid as the check counts it, so the
    // texts that follow on the end panel add nothing more.
    playOneRun("Canvas/Title/Play");
    for (int run = 0; run < 8 && record().getInt(keys::acheivementscompleted) == 0; ++run) {
        frames(60 * 12);
        playOneRun("Canvas/End/PlayAgain");
    }
    ASSERT_GT(record().getInt(keys::acheivementscompleted), 0) << "no mission completed in nine runs";
    bool completionQueued = false;
    for (const auto& e : Acheivements::textQueue) completionQueued = completionQueued || e.goalFinished;
    EXPECT_TRUE(completionQueued);
    const int before = record().getInt(keys::currency);
    frames(60 * 12);
    EXPECT_TRUE(Acheivements::textQueue.empty());
    EXPECT_EQ(record().getInt(keys::currency), before);

    // Back to the title; every screen opens from its button and closes with its own.
    press("Canvas/End/ToMenu");
    frames(5);
    ASSERT_TRUE(shown("Canvas/Title"));
    visit("Canvas/Title/MissionsButton", "Canvas/MissionsPanel", "Canvas/MissionsPanel/Close");
    visit("Canvas/Title/StatsButton", "Canvas/Statistics", "Canvas/Statistics/Panel/Close");
    // Daily: today's challenge, with the reward calendar one press further.
    press("Canvas/Title/DailyButton");
    ASSERT_TRUE(shown("Canvas/DailyChallenge"));
    visit("Canvas/DailyChallenge/Panel/Rewards", "Canvas/DailyRewards", "Canvas/DailyRewards/Panel/Close");
    press("Canvas/DailyChallenge/Panel/Close");
    EXPECT_FALSE(shown("Canvas/DailyChallenge"));
    // Scores: the board of best runs, with the game service's leaderboards one press further.
    press("Canvas/Title/LeaderboardButton");
    ASSERT_TRUE(shown("Canvas/Scores"));
    press("Canvas/Scores/Panel/Leaderboards");
    EXPECT_EQ(FakeServices::of(world.services()).gameService.leaderboardsShown.size(), 1u);
    press("Canvas/Scores/Panel/Close");
    EXPECT_FALSE(shown("Canvas/Scores"));

    // The diamond shop's advert pays its diamonds.
    press("Canvas/Title/DiamondsButton");
    ASSERT_TRUE(shown("Canvas/DiamondShop"));
    const int beforeAdvert = record().getInt(keys::currency);
    press("Canvas/DiamondShop/Panel/AdvertButton");
    frames(5);
    EXPECT_GT(record().getInt(keys::currency), beforeAdvert);
    press("Canvas/DiamondShop/Panel/Close");

    // Every setting changes; three presses of reset leave exactly the starting diamonds.
    press("Canvas/Title/SettingsButton");
    ASSERT_TRUE(shown("Canvas/Settings"));
    for (const char* t : {"Canvas/Settings/Music", "Canvas/Settings/SoundEffects", "Canvas/Settings/Vibration",
                          "Canvas/Settings/ColourFringe"}) {
        const bool was = findWidget<Toggle>(world, t)->isOn;
        press(t);
        EXPECT_NE(findWidget<Toggle>(world, t)->isOn, was) << t;
    }
    EXPECT_EQ(record().getInt(keys::music), 0);
    EXPECT_EQ(world.system<AudioSystem>()->busVolume(AudioBus::Effects), 0.f);
    EXPECT_EQ(world.system<AudioSystem>()->globalVolume(), 1.f) << "the music keeps playing";
    const float scaling = record().getFloat(keys::InputScaling);
    const Rect slider = screenRectOf(*findPath(world, "Canvas/Settings/Sensitivity"));
    dragFrom(world, {slider.x + 2, slider.y + slider.height / 2}, {slider.x + slider.width - 2, slider.y + slider.height / 2}, 10);
    frames(2);
    EXPECT_NE(record().getFloat(keys::InputScaling), scaling);
    for (int i = 0; i < 3; ++i) press("Canvas/Settings/Reset");
    ASSERT_EQ(record().entries().size(), 1u);
    EXPECT_EQ(record().getInt(keys::currency), 30000);
    press("Canvas/Settings/Close");

    // The workshop: the second ship, bought and equipped.
    press("Canvas/Title/Workshop");
    frames(5);
    ASSERT_TRUE(shown("Canvas/Shop/Ships"));
    swipeNext("Canvas/Shop/Ships/List");
    int balance = record().getInt(keys::currency);
    press("Canvas/Shop/Ships/SelectButton");
    EXPECT_LT(record().getInt(keys::currency), balance);
    const std::string ship = record().getString(keys::shipskin);
    EXPECT_NE(ship, "");
    EXPECT_NE(ship, keys::defaultShip);
    EXPECT_EQ(record().getInt(keys::ownership(ship)), 1);

    // The themes tab: the second theme, bought and worn.
    press("Canvas/Shop/ThemesTab");
    ASSERT_TRUE(shown("Canvas/Shop/Themes"));
    EXPECT_FALSE(shown("Canvas/Shop/Ships"));
    swipeNext("Canvas/Shop/Themes/List");
    balance = record().getInt(keys::currency);
    press("Canvas/Shop/Themes/SelectButton");
    EXPECT_LT(record().getInt(keys::currency), balance);
    const std::string theme = record().getString(keys::theme);
    EXPECT_NE(theme, "");
    EXPECT_NE(theme, "Original");
    EXPECT_EQ(record().getInt(keys::ownership(theme)), 1);
    press("Canvas/Shop/Back");
    frames(5);

    // An upgrade of the first enemy kind.
    press("Canvas/Title/UpgradesButton");
    frames(5);
    ASSERT_TRUE(shown("Canvas/Upgrades"));
    balance = record().getInt(keys::currency);
    press("Canvas/Upgrades/UpgradeTab/UpgradeButton");
    EXPECT_LT(record().getInt(keys::currency), balance);
    EXPECT_EQ(record().getInt(keys::upgradeLevel("Spinners")), 1);
    press("Canvas/Upgrades/Back");
    frames(5);
    EXPECT_TRUE(shown("Canvas/Title"));

    // The next run flies the new ship.
    playOneRun("Canvas/Title/Play");
    EXPECT_EQ(record().getString(keys::shipskin), ship);
}
