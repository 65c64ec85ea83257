// The game's glue to the platform services: sign-in, sharing, the review prompt, web
// addresses, rewarded adverts and the daily-reward calendar.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/services/local.h"
#include "platform/shared_state.h"
#include "platform/store_spy.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pointer.h"
#include "progression/game_services_vorsilt.h"
#include "progression/integration_daily_rewards.h"
#include "progression/open_url.h"
#include "progression/review_end_screen.h"
#include "progression/rewarded_ads_button.h"
#include "progression/rewarded_ads_script.h"
#include "progression/screenshot.h"
#include "run/keys.h"

using namespace engine;
using namespace vorsilt;

namespace {

// Seconds in one simulated frame at 60 frames a second, handed to the world as its time step.
constexpr double kFrame = 1.0 / 60;
// Has to match the text that both advert components log for a failed advert, because the tests
// count it.
constexpr const char* kFailed = "The ad did not finish due to an error.";

// Members are built in declared order, and that order matters: log exists before world, so it can
// hear what the world's construction logs, and fake is taken from world.services(), so it has to
// come after world.
class ServicesGlueTest : public ::testing::Test {
protected:
    // Runs once per test, after the members are built. Tests that make a World per case therefore
    // call the reset again inside their loop.
    void SetUp() override { resetSharedState(); }

    // An advert button as the diamond shop has it, settings applied before it runs.
    RewardedAdsButton& advertButton(int reward, const std::string& name = "AdvertButton") {
        // Fields set between beginBuild and endBuild are in place when the component starts. The
        // returned reference belongs to an object the world owns, so it must not be used once that
        // object is destroyed.
        world.beginBuild();
        Object& o = world.createObject(name);
        o.addComponent<Button>();
        auto& ads = o.addComponent<RewardedAdsButton>();
        ads.gameId = "5120001";
        ads.rewardAmount = reward;
        world.endBuild();
        return ads;
    }
    // Reads the fixture's own world, so a test that builds a separate World has to ask that
    // world's store instead. A key that was never written reads as 0.
    int currency() { return world.store().getInt(keys::currency); }

    LogCapture log;
    World world;
    FakeServices fake = FakeServices::of(world.services());
};

TEST_F(ServicesGlueTest, ReviewIsRequestedAtItsMomentsOnly) {
    struct Case {
        int gamesFinished;
        bool flagBefore;
        int requests;
        bool flagAfter;
    };
    // With 4 games and no flag, the component asks once and sets the flag; with 4 and the flag
    // already set it stays silent. With 25 and no flag it asks but leaves the flag unset. The rows
    // for 3, 24 and 251 sit right beside a count that asks, and 0 checks that a player with no
    // finished games is left alone.
    const Case cases[] = {
        {3, false, 0, false}, {4, false, 1, true},  {4, true, 0, true},    {5, true, 0, true},
        {24, true, 0, true},  {25, true, 1, true},  {25, false, 1, false},  // the milestones leave the flag alone
        {50, true, 1, true},  {250, true, 1, true}, {251, true, 0, true},  {0, false, 0, false},
    };
    for (const Case& c : cases) {
        resetSharedState();
        World w;
        // The store is filled before the component is added, because adding it outside a build
        // starts it at once: the checks below run without a single frame.
        w.store().setInt(keys::gamesfinished, c.gamesFinished);
        // When the case has no flag the key is left absent instead of being written as 0, since
        // the check afterwards is on the key's presence, not its value.
        if (c.flagBefore) w.store().setInt(keys::beenReviewed, 1);
        w.createObject("End").addComponent<ReviewEndScreen>();
        const std::string what = std::to_string(c.gamesFinished) + (c.flagBefore ? " reviewed" : " not reviewed");
        EXPECT_EQ(FakeServices::of(w.services()).storeReview.requests, c.requests) << what;
        EXPECT_EQ(w.store().hasKey(keys::beenReviewed), c.flagAfter) << what;
    }
}

TEST_F(ServicesGlueTest, ReviewButtonAsksAnyTimeButNotOnAndroid) {
    auto& review = world.createObject("End").addComponent<ReviewEndScreen>();
    // Creating the component asked for nothing, as no games are finished, so both requests counted
    // below come from these two calls.
    review.Review();
    review.Review();
    EXPECT_EQ(fake.storeReview.requests, 2);

    // Platform and game count are set before the second component starts. Four games without the
    // flag would normally raise the total to 3; staying at 2 shows that only the request is
    // dropped on this platform.
    world.app().platform = "android";
    world.store().setInt(keys::gamesfinished, 4);
    world.createObject("End2").addComponent<ReviewEndScreen>();
    EXPECT_EQ(fake.storeReview.requests, 2);
    EXPECT_EQ(world.store().getInt(keys::beenReviewed), 1);  // the flag is still the game's
}

TEST_F(ServicesGlueTest, RateIsOfferedOnlyWhereAStoreCanTakeTheRating) {
    struct Case {
        bool local;  // the desktop's and the page's services: no store
        bool shown;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        resetSharedState();
        World w;
        // The services are swapped before the component exists, so that it meets the local ones
        // when it starts.
        if (c.local) installLocalServices(w, {});
        w.beginBuild();
        Object& rate = w.createObject("RateButton");
        auto& review = w.createObject("End").addComponent<ReviewEndScreen>();
        // Assigned before endBuild because the component decides on the button's visibility as it
        // starts, and no frame is run before the check.
        review.rateButton = &rate;
        w.endBuild();
        EXPECT_EQ(rate.activeSelf(), c.shown) << (c.local ? "local" : "a store");
    }
}

TEST_F(ServicesGlueTest, PrivacyOpensThePageShippedWithTheGame) {
    // The shipped menu's Privacy button names the page, and the page is in the tree.
    Content content;
    openBareSceneWithContent(world, content);
    const std::string file = std::string(VORSILT_SOURCE_DIR) + "/dist/privacy.html";
    // If the page can't be opened, text stays empty and each phrase below is reported as absent.
    // The search is exact, including upper and lower case.
    std::ifstream page(file);
    std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    for (const char* says : {"record.db", "replays", "player id", "name", "Transfer records", "IndexedDB"})
        EXPECT_NE(text.find(says), std::string::npos) << "the privacy page says nothing of " << says;

    std::vector<std::vector<std::string>> runs;
    // Stands in for starting a real program: it records the argument list and reports success, so
    // no browser opens during the test.
    Launcher rec = [&runs](const std::vector<std::string>& argv, std::string*) {
        runs.push_back(argv);
        return true;
    };
    // This replaces the fake opener, so the result is read from runs. The first directory doesn't
    // exist, which makes the opener pass over it and find the page in the second.
    world.services().setAddressOpener(
        std::make_unique<LocalAddressOpener>(rec, std::vector<std::string>{"/nonexistent", std::string(VORSILT_SOURCE_DIR) + "/dist"}));
    auto& open = world.createObject("Privacy").addComponent<OpenURL>();
    open.url = "privacy.html";
    open.Open();
    // An assertion that stops the test here, because the next line would index an empty vector if
    // nothing had been launched.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", "file://" + file}));
}

TEST_F(ServicesGlueTest, SignInOutcomesAreLoggedAndTheLeaderboardWaitsForIt) {
    // Set before the component is added, since it starts a sign-in as soon as it exists. Held, the
    // attempt stays open until completeSignIn gives its outcome.
    fake.gameService.holdSignIn = true;
    Object& menu = world.createObject("Services");
    auto& glue = menu.addComponent<GameServicesVorsilt>();
    EXPECT_EQ(fake.gameService.initializeCalls, 1);

    fake.gameService.completeSignIn(false);
    // The outcome is checked only after a frame, which gives the world a chance to deliver it to
    // the component.
    world.frame(kFrame);
    EXPECT_EQ(log.count("User login failed."), 1);
    EXPECT_TRUE(fake.gameService.achievementsUnlocked.empty());

    // Before sign-in: nothing shown, a new sign-in started on each press.
    glue.openLeaderboard();
    EXPECT_TRUE(fake.gameService.leaderboardsShown.empty());
    // The component's own start made the first call and this press made the second.
    EXPECT_EQ(fake.gameService.initializeCalls, 2);
    fake.gameService.completeSignIn(true);
    world.frame(kFrame);
    EXPECT_EQ(log.count("User logged in successfully."), 1);
    EXPECT_EQ(fake.gameService.achievementsUnlocked, std::vector<std::string>{"Connect Play Services"});
    glue.openLeaderboard();
    EXPECT_EQ(fake.gameService.leaderboardsShown.size(), 1u);

    // Switched off: it no longer hears the service.
    menu.setActive(false);
    // A fresh sign-in, no longer held, succeeds by itself. Both counts staying at 1 therefore
    // shows that the inactive component missed a real success.
    fake.gameService.signOut();
    fake.gameService.holdSignIn = false;
    world.services().gameService().initialize();
    world.frame(kFrame);
    EXPECT_EQ(log.count("User logged in successfully."), 1);
    EXPECT_EQ(fake.gameService.achievementsUnlocked.size(), 1u);
}

TEST_F(ServicesGlueTest, ShareAndAddressButtonsReachTheirServices) {
    Object& end = world.createObject("Share");
    end.addComponent<screenshot>().takeScreenshot();
    EXPECT_TRUE(fake.sharing.shares.empty());  // waits for the frame to be drawn
    world.frames(2, kFrame);
    ASSERT_EQ(fake.sharing.shares.size(), 1u);
    EXPECT_EQ(fake.sharing.shares[0].fileName, "screenshot");
    EXPECT_EQ(fake.sharing.shares[0].message, "Share your photo outside the Vorsilt voids");
    EXPECT_EQ(fake.sharing.shares[0].subject, "");
    EXPECT_EQ(log.count("screenshotTaken"), 1);

    auto& link = end.addComponent<OpenURL>();
    link.url = "https://example.org/privacy";
    link.Open();
    // A full address is passed on unchanged. The fake keeps these apart from pages shipped with
    // the game, which it lists in pagesOpened.
    EXPECT_EQ(fake.addressOpener.opened, std::vector<std::string>{"https://example.org/privacy"});
}

TEST_F(ServicesGlueTest, AdvertButtonWakesWhenReadyAndPaysOnlyWhileListening) {
    fake.adverts.holdAdverts = true;
    // A button of an earlier visit to the menu, gone with its scene.
    RewardedAdsButton& old = advertButton(10, "OldButton");
    // If the destroyed button still listened, the advert below would pay twice, giving 7 + 10 + 10
    // = 27 instead of 17.
    world.destroy(old.object());
    world.frame(kFrame);

    RewardedAdsButton& ads = advertButton(10);
    Button& button = *ads.object().getComponent<Button>();
    EXPECT_FALSE(button.interactable);
    // The last entry is the one to read, because the earlier button initialized the service as
    // well.
    EXPECT_EQ(fake.adverts.initializations.back(), (FakeAdverts::Init{"5120001", true}));  // test mode forced on
    // Readiness of a different placement must leave the button disabled.
    fake.adverts.setReady("otherPlacement", true);
    world.frame(kFrame);
    EXPECT_FALSE(button.interactable);
    fake.adverts.setReady("rewardedVideo", true);
    world.frame(kFrame);
    EXPECT_TRUE(button.interactable);

    // Starting from 7 tells adding from overwriting: the reward of 10 has to give 17.
    world.store().setInt(keys::currency, 7);
    button.press();
    EXPECT_EQ(fake.adverts.shown, std::vector<std::string>{"rewardedVideo"});
    // The held advert ends only here. Running three frames afterwards would expose a reward paid
    // again on a later frame.
    fake.adverts.finishAdvert(AdvertResult::Finished);
    world.frames(3, kFrame);
    EXPECT_EQ(currency(), 17);
}

TEST_F(ServicesGlueTest, OnlyAFinishedAdvertPaysAndOnlyAFailedOneWarns) {
    struct Case {
        AdvertResult result;
        int paid;
        int warnings;
    };
    for (const Case& c : {Case{AdvertResult::Finished, 10, 0}, Case{AdvertResult::Skipped, 0, 0},
                          Case{AdvertResult::Failed, 0, 1}}) {
        resetSharedState();
        // Collects one entry per store commit, true for a durable one. It is declared before the
        // world so that it outlives the store writing to it.
        std::vector<bool> commits;
        WorldConfig config;
        config.store = engine::testing::DurabilitySpy::store(commits);
        World w(std::move(config));
        // A capture for each case, so that warnings from an earlier result don't add to this one's
        // count.
        LogCapture lines;
        FakeServices f = FakeServices::of(w.services());
        // The outcome is chosen up front; as adverts aren't held here, the shown advert ends with
        // it unaided.
        f.adverts.result = c.result;
        f.adverts.setReady("rewardedVideo", true);
        w.beginBuild();
        Object& o = w.createObject("AdvertButton");
        o.addComponent<Button>();
        o.addComponent<RewardedAdsButton>().rewardAmount = 10;
        w.endBuild();
        // The script hears the same advert: it pays nothing and warns on failure too.
        w.createObject("Adverts").addComponent<RewardedAdsScript>();
        w.frame(kFrame);
        // Drops whatever was committed while the scene was starting, leaving only the commits the
        // advert causes.
        commits.clear();
        o.getComponent<RewardedAdsButton>()->ShowRewardedVideo();
        w.frames(2, kFrame);
        const char* name = advertResultName(c.result);
        EXPECT_EQ(w.store().getInt(keys::currency), c.paid) << name;
        // A reward survives a power cut: the frame that pays it commits durably.
        EXPECT_EQ(commits, c.paid ? std::vector<bool>{true} : std::vector<bool>{}) << name;
        // Both components hear the failure and each logs it, so one expected warning means two
        // lines.
        EXPECT_EQ(lines.count(kFailed), 2 * c.warnings) << name;
    }
}

TEST_F(ServicesGlueTest, AdvertScriptShowsOnlyWhenReady) {
    world.beginBuild();
    auto& script = world.createObject("Adverts").addComponent<RewardedAdsScript>();
    script.gameId = "5120002";
    world.endBuild();
    // Unlike the button, this component passes test mode as it stands, here false.
    EXPECT_EQ(fake.adverts.initializations.back(), (FakeAdverts::Init{"5120002", false}));
    script.ShowRewardedVideo();
    EXPECT_EQ(log.count("Rewarded video is not ready at the moment! Please try again later!"), 1);
    EXPECT_TRUE(fake.adverts.shown.empty());
    fake.adverts.setReady("rewardedVideo", true);
    script.ShowRewardedVideo();
    world.frame(kFrame);
    EXPECT_EQ(fake.adverts.shown, std::vector<std::string>{"rewardedVideo"});
    EXPECT_EQ(currency(), 0);
    world.destroy(script.object());
    world.frame(kFrame);
    // Destroying the object has to take its listener off the service, or the service would go on
    // calling a component that is gone.
    EXPECT_EQ(world.services().adverts().listenerCount(), 0u);
}

TEST_F(ServicesGlueTest, ClaimedDaysPayDiamondsAndKeepTheirSumOncePerCalendarDay) {
    std::string today = "2026-12-23";
    // The date function captures today by reference, so assigning a new string moves the calendar
    // to another day.
    auto calendar = std::make_unique<LocalDailyRewards>(world.store(), world.services().callbacks(),
                                                        [&today] { return today; });
    // Rewards are filled in before the pointer is moved into the services; after that the calendar
    // is reached through the reference fetched below.
    calendar->rewards = {{"diamonds", 5, ""}, {"diamonds", 7, ""}, {"gems", 30, ""}};
    world.services().setDailyRewards(std::move(calendar));
    DailyRewards& days = world.services().dailyRewards();
    Object& glue = world.createObject("DailyRewards");
    // Added once the new calendar is installed, so that it listens to this one and not to the one
    // it replaced.
    glue.addComponent<IntegrationDailyRewards>();
    world.store().setInt(keys::currency, 40);
    world.store().setInt(keys::MY_REWARD_KEY, 100);

    EXPECT_FALSE(days.claim(2));  // day 1 comes first
    EXPECT_TRUE(days.claim(1));
    EXPECT_FALSE(days.claim(2));  // once a day
    world.frame(kFrame);
    EXPECT_EQ(world.store().getInt(keys::MY_REWARD_KEY), 105);
    EXPECT_EQ(world.store().getInt(keys::currency), 45) << "the claim is paid in diamonds";
    for (const char* next : {"2026-12-24", "2026-12-26"}) {  // a missed day does not matter
        today = next;
        EXPECT_TRUE(days.claim(days.claimableDay()));
        world.frame(kFrame);
    }
    // Days 2 and 3 add 7 and 30 to both sums: 105 + 37 = 142 here and 45 + 37 = 82 in currency.
    // The gems amount is counted like the diamonds, and its unit and amount also appear in the
    // log.
    EXPECT_EQ(world.store().getInt(keys::MY_REWARD_KEY), 142);
    EXPECT_EQ(world.store().getInt(keys::currency), 82);
    EXPECT_TRUE(log.contains("gems"));
    EXPECT_TRUE(log.contains("30"));

    glue.setActive(false);
    // A new date is needed for the claim to be accepted. The service still grants it, so the
    // unchanged sums come from the inactive component alone.
    today = "2026-12-27";
    EXPECT_TRUE(days.claim(1));  // wrapped after the last day
    world.frame(kFrame);
    EXPECT_EQ(world.store().getInt(keys::MY_REWARD_KEY), 142);  // nobody listening
    EXPECT_EQ(world.store().getInt(keys::currency), 82);
}

// The shipped menu wires every service button to its component.
TEST_F(ServicesGlueTest, MenuContentRoutesTheServiceButtons) {
    Content content;
    openBareSceneWithContent(world, content);
    // Advert readiness and the reward list are set before the scene loads, so that its components
    // start with both in place.
    fake.adverts.setReady("rewardedVideo", true);
    fake.dailyRewards.rewards = {{"diamonds", 10, ""}, {"diamonds", 15, ""}};
    world.loadScene("sc_Menu");
    world.frames(2, kFrame);
    EXPECT_EQ(log.count("User logged in successfully."), 1);
    Object* canvas = world.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // Opens the panel, presses the button and runs two frames for the effects to arrive. A failed
    // ASSERT leaves only this lambda, which is why it returns nothing; the test itself carries on
    // with the next press.
    auto press = [&](const char* panel, const char* button) {
        Object* p = canvas->findChild(panel);
        ASSERT_NE(p, nullptr) << panel;
        p->setActive(true);
        Object* b = p->findChild(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_NE(b->getComponent<Button>(), nullptr) << button;
        b->getComponent<Button>()->press();
        world.frames(2, kFrame);
    };
    press("End", "LeaderboardButton");
    EXPECT_TRUE(canvas->findChild("Scores")->activeSelf()) << "the end panel's Scores shows the board";
    // The end panel's button only opened Scores; the service's leaderboard is shown by this second
    // button inside it.
    press("Scores", "Panel/Leaderboards");
    EXPECT_EQ(fake.gameService.leaderboardsShown.size(), 1u);
    canvas->findChild("Scores")->setActive(false);
    press("End", "ShareButton");
    EXPECT_EQ(fake.sharing.shares.size(), 1u);
    press("End", "RateButton");
    EXPECT_EQ(fake.storeReview.requests, 1);  // none by itself: no runs finished yet
    // Compared with the balance just before the press, so that only the shop's own reward of 25 is
    // measured.
    const int before = currency();
    press("DiamondShop", "Panel/AdvertButton");
    EXPECT_EQ(currency(), before + 25);
    press("DiamondShop", "Panel/PrivacyButton");
    EXPECT_EQ(fake.addressOpener.pagesOpened, std::vector<std::string>{"privacy.html"}) << "the page shipped with the game";
    press("DiamondShop", "Panel/Close");
    // The helper had just switched the panel on, so finding it off proves that Close did it.
    EXPECT_FALSE(canvas->findChild("DiamondShop")->activeSelf());
    press("DailyRewards", "Panel/Day1");
    // Day 1 of the list set above is worth 10, and the sum started empty.
    EXPECT_EQ(world.store().getInt(keys::MY_REWARD_KEY), 10);
}

}  // namespace
