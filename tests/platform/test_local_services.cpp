// The local services of the desktop game: a local player's scores and achievements kept
// under the service's own keys, pictures shared into a folder, the guarded address
// opener, the advert and video cards, and the seven-day calendar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/daily_rewards_calendar.h"
#include "platform/services/launch.h"
#include "platform/services/local.h"
#include "platform/services/overlay.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Each service is driven inside a real World, and the tests look at what reaches the store, the
// scene, the log and the callbacks. Most answers travel through the world's callback queue, so a
// test calls the service, runs world.frame() and then reads the result. Time is made by the test:
// cards live on counted frames of kFrame, and the calendar asks a function for a date string that
// the test rewrites. Recorder takes the place of the program launcher and FakeFrame that of the
// renderer, so addresses and pictures are checked without opening anything.
constexpr double kFrame = 1.0 / 60;

// A fresh folder of its own under the test temp dir.
std::string freshDir(const std::string& name) {
    // The path is cleared but not created again. A test that needs the folder must make it, and a
    // service given this path has to cope with a folder that is not there yet.
    fs::path p = fs::path(::testing::TempDir()) / ("vorsilt-local-" + name);
    fs::remove_all(p);
    return p.string();
}

// Keeps the argument list of each launch in order, so a test can tell "not opened" (runs is empty)
// from "opened with exactly these arguments".
struct Recorder {
    std::vector<std::vector<std::string>> runs;
    Launcher launcher() {
        // The lambda holds a pointer to this Recorder, so the Recorder must outlive whatever got
        // the launcher and must not be moved meanwhile. It reports success and leaves the error
        // string alone.
        return [this](const std::vector<std::string>& argv, std::string*) {
            runs.push_back(argv);
            return true;
        };
    }
};

// Writes a PNG signature where it is asked to, as the renderer writes a frame.
struct FakeFrame : ScreenshotSource {
    bool writeScreenshot(const std::string& path) override {
        // Binary mode matters: the signature holds both \r\n and a lone \n, which a text stream
        // may rewrite on some platforms.
        std::ofstream out(path, std::ios::binary);
        out << "\x89PNG\r\n\x1a\n";
        // The stream turns false if the file could not be opened or written, for instance when its
        // folder is missing, so the caller hears of a failed picture.
        return static_cast<bool>(out);
    }
};

// Returns null when the root, the path or the Text component is missing. Callers read ->text
// straight from the result, so a wrong path crashes the test unless an ASSERT_NE stands before it.
Text* textOf(Object* root, const std::string& path) {
    Object* o = root ? root->findChild(path) : nullptr;
    return o ? o->getComponent<Text>() : nullptr;
}

class LocalServicesTest : public ::testing::Test {
protected:
    // GoogleTest runs SetUp after the members are built, so the shared state is reset with the
    // world already standing and before the test body makes a service.
    void SetUp() override { resetSharedState(); }
    // Members are built in this order and destroyed in reverse. The log comes before the world so
    // that it is there for the world's whole life, and queue must follow world because it is a
    // reference into the world's services.
    LogCapture log;
    World world;
    CallbackQueue& queue = world.services().callbacks();
};

TEST_F(LocalServicesTest, GameServiceKeepsTheBestScoreUnderItsOwnKeys) {
    LocalGameService service(world, queue, freshDir("profile"));
    std::vector<std::string> heard;
    service.signInSucceeded().add([&] { heard.push_back("in"); });
    std::vector<bool> answers;
    // Collects the answers in order of arrival, so that one vector shows both how many submissions
    // were answered and how.
    auto answer = [&](bool ok) { answers.push_back(ok); };

    service.submitScore("High Scores", 900, answer);  // not signed in: refused
    service.initialize();
    EXPECT_FALSE(service.isInitialized());  // answered from the frame
    world.frame(kFrame);
    ASSERT_TRUE(service.isInitialized());
    EXPECT_EQ(heard, std::vector<std::string>{"in"});
    // The best comes third and a lower score last, so a service that simply stored the latest
    // score would end at 800. 5,000,000,000 does not fit in 32 bits: cut down it would read
    // 705032704, which is why the best is compared as text.
    for (int64_t s : {500LL, 300LL, 5'000'000'000LL, 800LL}) service.submitScore("High Scores", s, answer);
    service.unlockAchievement("Score over 1000 Points");
    service.unlockAchievement("No such thing");
    world.frame(kFrame);

    // The false belongs to the submission made before sign-in. The four after it are answered
    // true, also 300 and 800, which beat nothing: the answer says the score was taken, not that it
    // is a new best.
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(world.store().getString("svc.leaderboard.High Scores"), "5000000000");  // 64-bit, kept whole
    EXPECT_EQ(world.store().getInt("svc.achievement.Score over 1000 Points"), 1);
    EXPECT_FALSE(world.store().hasKey("svc.achievement.No such thing"));
    EXPECT_TRUE(log.contains("no achievement named \"No such thing\""));
    // Nothing of the game's own record is touched.
    for (const char* gameKey : {"highscore", "High Scores", "currency"}) EXPECT_FALSE(world.store().hasKey(gameKey));

    // A damaged best is kept aside, never lost.
    world.store().setString("svc.leaderboard.High Scores", "lots");
    // "lots" cannot be read as a number, so 42 becomes the best although it is far below the
    // earlier one, and the old text moves to the key with ".damaged" added. The call also shows
    // that a null callback is accepted.
    service.submitScore("High Scores", 42, nullptr);
    EXPECT_EQ(world.store().getString("svc.leaderboard.High Scores"), "42");
    EXPECT_EQ(world.store().getString("svc.leaderboard.High Scores.damaged"), "lots");
}

TEST_F(LocalServicesTest, GameServiceScreenListsTheScoresAndCloses) {
    LocalGameService service(world, queue, freshDir("profile2"));
    service.showLeaderboard("");
    EXPECT_EQ(service.screen(), nullptr);  // not signed in: nothing to show
    service.initialize();
    world.frame(kFrame);
    service.submitScore("High Scores", 1234, nullptr);
    service.showLeaderboard("");
    Object* screen = service.screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(textOf(screen, "Panel/Row0"), nullptr);
    // The row is built from the stored best, so the score submitted just above shows without
    // another frame in between.
    EXPECT_EQ(textOf(screen, "Panel/Row0")->text, "High Scores: 1234");
    EXPECT_EQ(textOf(screen, "Panel/Title")->text, "Leaderboards");

    service.unlockAchievement("Connect Play Services");
    service.showAchievements();  // replaces the first screen
    // The frame runs before the screens are counted, so that the replaced one has left the scene.
    // Were it left behind, two objects named GameServiceScreen would lie over each other and the
    // count below would be 2.
    world.frame(kFrame);
    screen = service.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(textOf(screen, "Panel/Row0")->text, "Connect Play Services: unlocked");
    EXPECT_EQ(textOf(screen, "Panel/Row1")->text, "Score over 1000 Points: locked");
    int screens = 0;
    for (const auto& o : world.scene().objects()) screens += o->name == "GameServiceScreen" ? 1 : 0;
    EXPECT_EQ(screens, 1);
    // The button is pressed as a player would press it. After one more frame screen() must be null
    // again, so the service does not hold on to an object that has gone.
    screen->findChild("Panel/Close")->getComponent<Button>()->press();
    world.frame(kFrame);
    EXPECT_EQ(service.screen(), nullptr);
}

TEST_F(LocalServicesTest, SignInFailsWhereTheProfileCannotBeWritten) {
    // /dev/null is a device and not a folder, so no profile folder can be made below it. The
    // failure is reported from the frame, just as a success is, and it leaves one log line for
    // each folder tried, hence the count of 2 after the loop.
    for (const char* dir : {"", "/dev/null/profile"}) {
        LocalGameService service(world, queue, dir);
        int failed = 0;
        service.signInFailed().add([&] { ++failed; });
        service.initialize();
        world.frame(kFrame);
        EXPECT_EQ(failed, 1) << dir;
        EXPECT_FALSE(service.isInitialized()) << dir;
    }
    EXPECT_EQ(log.count("game service: cannot sign in"), 2);
}

TEST_F(LocalServicesTest, AShippedPageOpensAsItsFileOrBesideThePage) {
    const std::string dir = freshDir("pages");
    fs::create_directories(dir);
    std::ofstream(fs::path(dir) / "privacy.html") << "<html></html>";
    // With folders given, they are searched in order: /nonexistent is passed over and the file is
    // found in dir. With no folders the bare name goes out as it is. What is refused is a name
    // that steps up or down a folder, carries a query or a scheme, lacks the .html ending, or has
    // no file in the folders given.
    struct Case {
        const char* name;
        std::vector<std::string> dirs;
        std::string opened;  // empty: refused
    } cases[] = {
        {"privacy.html", {"/nonexistent", dir}, "file://" + dir + "/privacy.html"},
        {"privacy.html", {}, "privacy.html"},  // the browser: beside its own page
        {"missing.html", {dir}, ""},
        {"../privacy.html", {dir}, ""},
        {"a/privacy.html", {}, ""},
        {"privacy.html?x=1", {}, ""},
        {"privacy", {}, ""},
        {"javascript:x.html", {}, ""},
    };
    for (const Case& c : cases) {
        // A new Recorder for each case, so a launch from one case cannot count for the next.
        Recorder rec;
        LocalAddressOpener opener(rec.launcher(), c.dirs);
        opener.openShippedPage(c.name);
        if (c.opened.empty()) {
            EXPECT_TRUE(rec.runs.empty()) << c.name;
        } else {
            ASSERT_EQ(rec.runs.size(), 1u) << c.name;
            // Exactly two arguments are expected. The address is an argument of its own and is not
            // joined into a command line.
            EXPECT_EQ(rec.runs[0], (std::vector<std::string>{"xdg-open", c.opened})) << c.name;
        }
    }
    fs::remove_all(dir);
}

TEST_F(LocalServicesTest, AddressOpenerOpensOnlyWebAddressesWithoutAShell) {
    Recorder rec;
    LocalAddressOpener opener(rec.launcher());
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/vorsilt?a=1&b=2", true},
        {"HTTP://Example.org", true},
        {"https://example.org/;rm -rf ~", false},  // a space: not one address
        {"https://example.org/$(reboot)", true},   // harmless: no shell ever sees it
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"http:///path", false},
        {"--help", false},
        {"", false},
        {"https://example.org/\nsecond", false},
    };
    for (const Case& c : cases) {
        rec.runs.clear();
        opener.openUrl(c.url);
        if (c.opened) EXPECT_EQ(rec.runs, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        else EXPECT_TRUE(rec.runs.empty()) << c.url;
    }
    EXPECT_TRUE(log.contains("is not an http or https address"));
}

TEST_F(LocalServicesTest, LaunchingAMissingProgramFailsWithAReason) {
    std::string error;
    // The caller learns at once that the program could not be started, and the reason names it. An
    // empty argument list is also a plain failure, since there is no program to name.
    EXPECT_FALSE(launchDetached({"vorsilt-no-such-program-here"}, &error));
    EXPECT_NE(error.find("vorsilt-no-such-program-here"), std::string::npos);
    EXPECT_FALSE(launchDetached({}, &error));
}

TEST_F(LocalServicesTest, SharingWritesAPictureIntoTheFolderAndOpensIt) {
    // Neither the folder nor "nested" exists at this point, so the service has to create the whole
    // path before the first picture can be written.
    const std::string dir = freshDir("pictures") + "/nested";
    Recorder rec;
    LocalSharing sharing(queue, dir, rec.launcher());
    std::vector<std::string> saved;
    auto done = [&](const std::string& p) { saved.push_back(p); };

    // Without a screenshot source the callback still runs, with an empty path. A caller waiting
    // for the answer is therefore not left hanging.
    sharing.shareScreenshot("screenshot", "Share", "", done);  // no renderer yet
    world.frame(kFrame);
    EXPECT_EQ(saved, std::vector<std::string>{""});
    EXPECT_TRUE(log.contains("no picture of the screen"));

    FakeFrame frame;
    sharing.setScreenshotSource(&frame);
    sharing.shareScreenshot("screenshot", "Share", "", done);
    sharing.shareScreenshot("screenshot", "Share", "", done);  // the first is kept
    // Both pictures are asked for before the frame, yet they get different names: the second finds
    // screenshot.png taken and becomes screenshot-2.png. The callbacks and the launches then come
    // in the same order.
    EXPECT_TRUE(rec.runs.empty());  // opened from the frame, not from the press
    world.frame(kFrame);
    const std::string first = (fs::path(dir) / "screenshot.png").string();
    const std::string second = (fs::path(dir) / "screenshot-2.png").string();
    EXPECT_EQ(saved, (std::vector<std::string>{"", first, second}));
    std::ifstream in(first, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // The first byte of a PNG signature is not a letter, so the comparison starts at the second
    // and covers just the three letters.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(rec.runs, (std::vector<std::vector<std::string>>{{"xdg-open", first}, {"xdg-open", second}}));
}

// Hears what an advert service reports.
struct Listener : AdvertListener {
    // One list for all the events, because the tests check their order as much as their number: an
    // error, for example, has to come before the finish it leads to.
    std::vector<std::string> heard;
    void advertReady(const std::string& p) override { heard.push_back("ready " + p); }
    void advertStarted(const std::string& p) override { heard.push_back("started " + p); }
    void advertFinished(const std::string& p, AdvertResult r) override {
        // Only the result is written down, not the placement. Expected lists therefore read
        // "finished Skipped", while "started" and "ready" carry the placement's name.
        heard.push_back(std::string("finished ") + advertResultName(r));
        (void)p;
    }
    void advertError(const std::string&) override { heard.push_back("error"); }
};

TEST_F(LocalServicesTest, AdvertCardCountsDownInRealTimeAndCanBeSkippedLate) {
    LocalAdverts ads(world, queue);
    Listener l;
    ads.addListener(&l);
    // Even a show that cannot begin ends in a finish: first the error, then "finished Failed". A
    // game that waits for the finish before going on is thus released. The "ready" comes after
    // both, from initialize().
    ads.show("rewardedVideo");  // not started: fails
    ads.initialize("id", true);
    world.frame(kFrame);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"error", "finished Failed", "ready rewardedVideo"}));
    l.heard.clear();

    world.setTimeScale(0);  // a paused run does not hold the advert up
    ads.show("rewardedVideo");
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    Object* card = ads.card();
    ASSERT_NE(card, nullptr);
    Object* skip = card->findChild("Panel/Skip");
    ASSERT_NE(skip, nullptr);
    // 70 frames are about 1.17 seconds, which leaves 3.83 of the card's five. The countdown rounds
    // up and shows 4, and the skip button is still hidden.
    world.frames(70, kFrame);
    EXPECT_FALSE(skip->activeSelf());
    EXPECT_EQ(textOf(card, "Panel/Countdown")->text, "4");
    // 5 * 60 frames make the whole five seconds. 70 have run and 229 more are asked for, 299 in
    // all, so the card must still be up, with only "started" heard so far.
    world.frames(5 * 60 - 71, kFrame);  // a frame short of the end
    EXPECT_TRUE(skip->activeSelf());
    EXPECT_EQ(l.heard, std::vector<std::string>{"started rewardedVideo"});
    world.frames(3, kFrame);
    EXPECT_EQ(ads.card(), nullptr);
    // The same placement is ready again straight after the finish, and the next show() depends on
    // that.
    EXPECT_EQ(l.heard, (std::vector<std::string>{"started rewardedVideo", "finished Finished", "ready rewardedVideo"}));

    // Skipped once the button shows; taken away with its scene: failed.
    l.heard.clear();
    ads.show("rewardedVideo");
    // 150 frames are 2.5 seconds, half the card's time, so the finish heard next can only come
    // from the press and not from the countdown.
    world.frames(150, kFrame);
    ads.card()->findChild("Panel/Skip")->getComponent<Button>()->press();
    world.frame(kFrame);
    ads.show("rewardedVideo");
    world.frame(kFrame);
    // Destroys the card behind the service's back, as happens when its scene goes away. The
    // service has to notice and report an error and a failed finish, or the game would wait for an
    // advert that no longer exists.
    world.destroy(*ads.card());
    world.frames(2, kFrame);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"started rewardedVideo", "finished Skipped", "ready rewardedVideo",
                                                 "started rewardedVideo", "error", "finished Failed",
                                                 "ready rewardedVideo"}));
    // The service was given a pointer to l, and l is destroyed before ads because it was declared
    // later, so it is taken off the list first.
    ads.removeListener(&l);
}

TEST_F(LocalServicesTest, CalendarPaysOnceADayAndWrapsAfterTheSeventh) {
    std::string today = "2026-01-01";
    // The date function captures today by reference, so assigning a new string moves the service
    // to another day without building it again.
    LocalDailyRewards days(world.store(), queue, [&today] { return today; });
    std::vector<int> paid;
    days.claimPrize().add([&](int d) { paid.push_back(d); });
    ASSERT_EQ(days.dayCount(), 7);
    for (int d = 1; d <= 8; ++d) {
        today = "2026-01-0" + std::to_string(d);
        // The calendar has seven days, so on the eighth date day 1 is due again. Once the day is
        // claimed, claimableDay() gives 0, and the second claim on the same date is therefore
        // claim(0), which must be refused.
        EXPECT_EQ(days.claimableDay(), d == 8 ? 1 : d) << today;
        EXPECT_TRUE(days.claim(days.claimableDay())) << today;
        EXPECT_FALSE(days.claim(days.claimableDay())) << today;
        EXPECT_EQ(days.claimableDay(), 0);
    }
    world.frame(kFrame);
    // The claims are counted in the store at once, but the prize signal waits for the frame: eight
    // claims in the loop arrive together here, in order.
    EXPECT_EQ(paid, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(world.store().getString("svc.daily.date"), "2026-01-08");
    EXPECT_GT(days.rewardOfDay(7).amount, days.rewardOfDay(1).amount);

    // A damaged record starts the calendar again instead of refusing it.
    world.store().setInt("svc.daily.day", 42);
    // The date must move on as well: the last claim was on 2026-01-08, and on that date nothing
    // would be due whatever the day number says. 42 lies outside 1 to 7, so the count starts again
    // at 1.
    today = "2026-01-09";
    EXPECT_EQ(days.claimableDay(), 1);
    EXPECT_TRUE(log.contains("claimed day reads 42"));
}

// Setting the clock back a day and forward again is no new day.
TEST_F(LocalServicesTest, CalendarPaysOnlyForADayLaterThanTheLastClaim) {
    std::string today = "2026-05-10";
    LocalDailyRewards days(world.store(), queue, [&today] { return today; });
    ASSERT_TRUE(days.claim(days.claimableDay()));
    // None of these is a later date than the claim on 2026-05-10: an earlier day, an earlier year,
    // the same day, and text that is no date. Day 2 is next in line, so claim(2) fails because of
    // the date and not because of the number.
    for (const char* day : {"2026-05-09", "2025-12-31", "2026-05-10", "", "not a date"}) {
        today = day;
        EXPECT_EQ(days.claimableDay(), 0) << day;
        EXPECT_FALSE(days.claim(2)) << day;
    }
    today = "2026-05-11";
    EXPECT_EQ(days.claimableDay(), 2);
    EXPECT_TRUE(days.claim(2));
    // A clock far ahead: a five-digit year is later still.
    today = "10000-01-01";
    // Compared as plain text, "10000-01-01" would sort before "2026-05-11", since '1' comes before
    // '2'. The comparison has to go by the year's value. Nothing is claimed here, so the record
    // still stands at day 2.
    EXPECT_EQ(days.claimableDay(), 3);
    // A claim date the record holds as no date at all blocks nothing.
    world.store().setString("svc.daily.date", "garbage");
    today = "2026-05-12";
    // Only the date was damaged. The day count in the record is still 2, so the calendar goes on
    // with day 3 and does not start over.
    EXPECT_EQ(days.claimableDay(), 3);
}

TEST_F(LocalServicesTest, CalendarScreenLetsOnlyTodaysDayBePressed) {
    std::string today = "2026-03-01";
    // The calendar component is handed no rewards object below. It finds this one through the
    // world's services, so it has to be installed before the screen runs.
    world.services().setDailyRewards(
        std::make_unique<LocalDailyRewards>(world.store(), queue, [&today] { return today; }));
    world.beginBuild();
    Object& screen = world.createObject("DailyRewards");
    screen.addComponent<RectTransform>();
    auto& calendar = screen.addComponent<DailyRewardsCalendar>();
    // The names are part of the contract: the calendar is given a pointer for its status text
    // alone and reaches the days and their labels as Day1 to Day7, each with a child called Label.
    for (int d = 1; d <= 7; ++d) {
        Object& day = world.createObject("Day" + std::to_string(d), &screen);
        day.addComponent<RectTransform>();
        day.addComponent<Button>();
        Object& label = world.createObject("Label", &day);
        label.addComponent<RectTransform>();
        label.addComponent<Text>();
    }
    Object& status = world.createObject("Status", &screen);
    status.addComponent<RectTransform>();
    calendar.status = &status.addComponent<Text>();
    world.endBuild();
    world.frame(kFrame);

    auto button = [&](int d) { return screen.findChild("Day" + std::to_string(d))->getComponent<Button>(); };
    EXPECT_TRUE(button(1)->interactable);
    EXPECT_FALSE(button(2)->interactable);
    EXPECT_EQ(textOf(&screen, "Day1/Label")->text, "Day 1\n10 diamonds");
    button(1)->press();
    // No frame runs between the press and this check, so the button locks within the press itself
    // and a quick second press finds it closed.
    EXPECT_FALSE(button(1)->interactable);
    EXPECT_EQ(calendar.status->text, "Come back tomorrow");
    today = "2026-03-02";
    // 70 frames are about 1.17 seconds, a little more than the second within which the screen must
    // notice the new date, without being closed and opened again.
    world.frames(70, kFrame);  // it looks at the date again within a second
    EXPECT_TRUE(button(2)->interactable);
}

TEST_F(LocalServicesTest, VideoCardCallsBackOnceWhenItsTimeIsUp) {
    LocalVideo video(world, queue);
    std::vector<std::string> ended;
    video.play("intro", [&] { ended.push_back("first"); });
    // The callback of the replaced clip is dropped, not called early: the list at the end holds
    // "second" alone.
    video.play("intro", [&] { ended.push_back("second"); });  // replaces the first
    ASSERT_NE(video.card(), nullptr);
    EXPECT_EQ(textOf(video.card(), "Title")->text, "VORSILT");
    world.setTimeScale(0);
    // 120 frames are 2 seconds and the card is still up; 40 more make about 2.67 and it is over.
    // Time scale is 0 throughout, so the card counts real frame time and plays even while the game
    // is paused.
    world.frames(120, kFrame);
    EXPECT_TRUE(video.isPlaying());
    world.frames(40, kFrame);
    EXPECT_FALSE(video.isPlaying());
    // Two frames more than needed to deliver the callback, so that a second call would show up in
    // the list as well.
    world.frames(2, kFrame);
    EXPECT_EQ(ended, std::vector<std::string>{"second"});
    int cards = 0;
    for (const auto& o : world.scene().objects()) cards += o->name == "VideoCard" ? 1 : 0;
    EXPECT_EQ(cards, 0);

    // A clip that does not exist gives a log line and its callback still comes with the next
    // frame, so whatever was to follow the video is not blocked.
    video.play("no-such-clip", [&] { ended.push_back("missing"); });  // goes on at once
    world.frame(kFrame);
    EXPECT_EQ(ended, (std::vector<std::string>{"second", "missing"}));
    EXPECT_TRUE(log.contains("no clip named \"no-such-clip\""));
}

}  // namespace
