// Platform services: the fakes record, answer as scripted, and every answer reaches the
// game only through the frame's pump, in the order it was given.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;

// An advert listener that is also a component, as the game's advert buttons are.
struct AdvertButton : Component, AdvertListener {
    // Not owned, and null until the test sets it. The callbacks write through it unchecked, so it
    // has to be set before a frame can deliver anything to this listener.
    std::vector<std::string>* trace = nullptr;
    void advertReady(const std::string& p) override { trace->push_back("ready " + p); }
    void advertStarted(const std::string& p) override { trace->push_back("started " + p); }
    void advertFinished(const std::string& p, AdvertResult r) override {
        trace->push_back("finished " + p + " " + advertResultName(r));
    }
    void advertError(const std::string& m) override { trace->push_back("error " + m); }
};

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    World world;
    // Initialised from world, so it has to stay declared after it. It gives the scripting side of
    // the same services that the tests call through world.services(), and taking it throws
    // std::logic_error if the video service, for one, is not a fake.
    FakeServices fake = FakeServices::of(world.services());
    std::vector<std::string> trace;
};

}  // namespace

TEST_F(ServicesTest, AnswersArriveOnlyFromTheFramePumpInOrder) {
    Services& s = world.services();
    s.gameService().signInSucceeded().add([&] { trace.push_back("signed in"); });
    AdvertButton& button = world.createObject("Advert").addComponent<AdvertButton>();
    button.trace = &trace;
    s.adverts().addListener(&button);
    s.dailyRewards().claimPrize().add([&](int day) { trace.push_back("claimed " + std::to_string(day)); });
    // Days count from 1: day 3 is the third entry, worth 30, and a day beyond the list has amount
    // 0.
    fake.dailyRewards.rewards = {{"diamonds", 10, ""}, {"diamonds", 20, ""}, {"diamonds", 30, "chest"}};
    fake.adverts.setReady("rewardedVideo", true);

    s.gameService().initialize();
    s.video().play("intro", [&] { trace.push_back("video over"); });
    EXPECT_TRUE(s.dailyRewards().claim(3));
    s.adverts().initialize("1234567", true);
    // Sign-in has been asked for but its answer is still queued, so the score is refused. The fake
    // records the submission all the same, as scoresSubmitted shows below.
    s.gameService().submitScore("High Scores", 1200, [&](bool ok) { trace.push_back(ok ? "score ok" : "score refused"); });
    // No screenshot source is set in this test, so the answer comes with an empty path.
    s.sharing().shareScreenshot("screenshot", "Share your photo", "", [&](const std::string& path) {
        trace.push_back("shared '" + path + "'");
    });

    // Nothing has been heard yet, and the states that answers change have not changed.
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(s.gameService().isInitialized());
    EXPECT_TRUE(s.video().isPlaying());
    // One answer for each of the six requests above, and the trace after the frame shows them in
    // the order the requests were made.
    EXPECT_EQ(s.callbacks().pending(), 6u);

    world.frame(kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"signed in", "video over", "claimed 3", "ready rewardedVideo",
                                               // scored before the sign-in was delivered: refused
                                               "score refused", "shared ''"}));
    EXPECT_TRUE(s.gameService().isInitialized());
    EXPECT_FALSE(s.video().isPlaying());
    EXPECT_EQ(s.dailyRewards().rewardOfDay(3).amount, 30);
    EXPECT_EQ(s.dailyRewards().rewardOfDay(9).amount, 0);

    // What the game asked for is on record.
    EXPECT_EQ(fake.gameService.scoresSubmitted, (std::vector<FakeGameService::Score>{{"High Scores", 1200}}));
    EXPECT_EQ(fake.adverts.initializations, (std::vector<FakeAdverts::Init>{{"1234567", true}}));
    EXPECT_EQ(fake.video.played, std::vector<std::string>{"intro"});
    EXPECT_EQ(fake.dailyRewards.claims, std::vector<int>{3});
    EXPECT_EQ(fake.sharing.shares, (std::vector<FakeSharing::Share>{{"screenshot", "Share your photo", "", ""}}));
    // These services give no answer, so the fakes show the calls at once, with no frame run.
    s.vibration().vibrate();
    s.vibration().vibrate();
    s.storeReview().requestReview();
    s.addressOpener().openUrl("https://example.org/vorsilt");
    EXPECT_EQ(fake.vibration.count, 2);
    EXPECT_EQ(fake.storeReview.requests, 1);
    EXPECT_EQ(fake.addressOpener.opened, std::vector<std::string>{"https://example.org/vorsilt"});
}

TEST_F(ServicesTest, SignInCanFailAndBeRetried) {
    GameService& g = world.services().gameService();
    // The returned handle is kept so that this one subscriber can be removed later, while a
    // sign-in is still pending.
    auto failed = g.signInFailed().add([&] { trace.push_back("failed"); });
    g.signInSucceeded().add([&] { trace.push_back("succeeded"); });
    fake.gameService.signInSucceeds = false;
    g.initialize();
    g.initialize();  // still signing in: no second attempt
    world.frame(kFrame);
    EXPECT_EQ(trace, std::vector<std::string>{"failed"});
    EXPECT_FALSE(g.isInitialized());

    // Held: the test decides when and how it ends.
    fake.gameService.holdSignIn = true;
    // A failed attempt leaves the service free to try again. initializeCalls counts 3 at the end:
    // the call made while signing in is counted too, although it started no attempt.
    g.initialize();
    world.frames(10, kFrame);
    EXPECT_TRUE(fake.gameService.signInPending());
    g.signInFailed().remove(failed);
    // Completing the sign-in just queues the answer; isInitialized turns true when the next frame
    // delivers it.
    fake.gameService.completeSignIn(true);
    EXPECT_FALSE(g.isInitialized());
    world.frame(kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"failed", "succeeded"}));
    EXPECT_TRUE(g.isInitialized());
    EXPECT_EQ(fake.gameService.initializeCalls, 3);

    // 5,000,000,000 does not fit in 32 bits, so a narrowing on the way would change the recorded
    // score. This time sign-in is complete, so the score is accepted.
    g.submitScore("High Scores", 5'000'000'000LL, [&](bool ok) { trace.push_back(ok ? "accepted" : "refused"); });
    g.submitScore("High Scores", 1, nullptr);  // fire-and-forget is fine
    world.frame(kFrame);
    EXPECT_EQ(trace.back(), "accepted");
    EXPECT_EQ(fake.gameService.scoresSubmitted.front().score, 5'000'000'000LL);  // 64-bit
}

TEST_F(ServicesTest, SubscribersOfAGoneComponentAreNeverCalled) {
    Object& o = world.createObject("Menu");
    AdvertButton& owner = o.addComponent<AdvertButton>();
    owner.trace = &trace;
    Signal<int>& claimed = world.services().dailyRewards().claimPrize();
    // The second argument ties the subscriber to a component, and it goes when the component does;
    // the next one has no owner and stays, which leaves size() at 1 at the end.
    claimed.add([&](int) { trace.push_back("owned"); }, &owner);
    claimed.add([&](int) { trace.push_back("free"); });
    world.services().adverts().addListener(&owner);
    world.services().adverts().addListener(&owner);  // once only
    EXPECT_EQ(world.services().adverts().listenerCount(), 1u);
    fake.dailyRewards.rewards = {{"diamonds", 5, ""}};

    world.services().dailyRewards().claim(1);
    fake.adverts.setReady("rewardedVideo", true);
    world.services().adverts().initialize("id", false);
    world.services().adverts().show("rewardedVideo");  // finishes in the same pump
    world.destroy(o);
    world.frame(kFrame);  // the pump runs before the end of the frame: still listening
    EXPECT_EQ(trace, (std::vector<std::string>{"owned", "free", "ready rewardedVideo", "started rewardedVideo",
                                               "finished rewardedVideo Finished"}));
    trace.clear();
    world.services().dailyRewards().claim(1);
    // The listener was a component of the destroyed object and has been dropped, so this advert
    // leaves nothing in the trace.
    world.services().adverts().show("rewardedVideo");
    world.frame(kFrame);
    EXPECT_EQ(trace, std::vector<std::string>{"free"});
    EXPECT_EQ(claimed.size(), 1u);
    EXPECT_EQ(world.services().adverts().listenerCount(), 0u);
}

TEST_F(ServicesTest, AdvertsFollowTheirScript) {
    Adverts& ads = world.services().adverts();
    AdvertButton& button = world.createObject("B").addComponent<AdvertButton>();
    button.trace = &trace;
    ads.addListener(&button);

    fake.adverts.setReady("rewardedVideo", true);
    EXPECT_FALSE(ads.isReady("rewardedVideo"));  // not before the service starts
    world.frame(kFrame);
    EXPECT_TRUE(trace.empty());
    ads.initialize("g", true);
    // Readiness set before initialize is kept but not reported. Afterwards isReady answers true
    // straight away, while the ready callback still waits for the frame.
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    EXPECT_FALSE(ads.isReady("other"));

    ads.show("other");  // not ready: an error and a failure
    // Held adverts start but do not end by themselves, so the trace stops at started until
    // finishAdvert gives the result.
    fake.adverts.holdAdverts = true;
    ads.show("rewardedVideo");
    world.frame(kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"ready rewardedVideo", "error Placement 'other' is not ready",
                                               "finished other Failed", "started rewardedVideo"}));
    EXPECT_TRUE(fake.adverts.playing());
    trace.clear();
    fake.adverts.finishAdvert(AdvertResult::Skipped);
    fake.adverts.finishAdvert(AdvertResult::Finished);  // nothing is playing any more
    world.frame(kFrame);
    EXPECT_EQ(trace, std::vector<std::string>{"finished rewardedVideo Skipped"});

    // A listener that leaves while hearing a callback does not break the delivery.
    struct Leaver : AdvertListener {
        Adverts* ads;
        int heard = 0;
        void advertFinished(const std::string&, AdvertResult) override {
            ++heard;
            // Removes itself from the list that is being delivered. It hears the first of the two
            // adverts and not the second, while button, which stays, hears both in full.
            ads->removeListener(this);
        }
    } leaver;
    leaver.ads = &ads;
    ads.addListener(&leaver);
    fake.adverts.holdAdverts = false;
    fake.adverts.result = AdvertResult::Failed;
    trace.clear();
    ads.show("rewardedVideo");
    ads.show("rewardedVideo");
    world.frame(kFrame);
    EXPECT_EQ(leaver.heard, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"started rewardedVideo", "finished rewardedVideo Failed",
                                               "started rewardedVideo", "finished rewardedVideo Failed"}));
}

TEST_F(ServicesTest, VideoEndsOnceAndAReplacedClipNeverReports) {
    Video& v = world.services().video();
    fake.video.holdVideos = true;
    v.play("intro", [&] { trace.push_back("intro"); });
    // Starting credits replaces intro, whose callback is dropped. Of the two finish calls the
    // second has nothing left to end, so credits is reported once.
    v.play("credits", [&] { trace.push_back("credits"); });
    world.frames(5, kFrame);
    EXPECT_TRUE(v.isPlaying());
    EXPECT_TRUE(trace.empty());
    fake.video.finish();
    fake.video.finish();
    EXPECT_TRUE(v.isPlaying());  // until the end is delivered
    world.frame(kFrame);
    EXPECT_EQ(trace, std::vector<std::string>{"credits"});
    EXPECT_FALSE(v.isPlaying());
}

TEST_F(ServicesTest, ScreenshotsComeFromTheRenderersSource) {
    struct Source : ScreenshotSource {
        std::vector<std::string> asked;
        bool ok = true;
        bool writeScreenshot(const std::string& path) override {
            asked.push_back(path);
            return ok;
        }
    } source;
    Sharing& sharing = world.services().sharing();
    sharing.setScreenshotSource(&source);
    fake.sharing.outputDir = "/tmp/shots";
    auto share = [&] { sharing.shareScreenshot("screenshot", "m", "s", [&](const std::string& p) { trace.push_back(p); }); };
    share();
    // Changed before a frame has run, yet the first share still reports its path: the capture is
    // made during shareScreenshot, and its answer alone waits for the frame.
    source.ok = false;
    share();
    world.frame(kFrame);
    EXPECT_EQ(source.asked, (std::vector<std::string>{"/tmp/shots/screenshot.png", "/tmp/shots/screenshot.png"}));
    EXPECT_EQ(trace, (std::vector<std::string>{"/tmp/shots/screenshot.png", ""}));  // a failed capture: no path

    // A new sharing implementation keeps the renderer's source.
    world.services().setSharing(std::make_unique<FakeSharing>(world.services().callbacks()));
    EXPECT_EQ(world.services().sharing().screenshotSource(), &source);
}

TEST_F(ServicesTest, FailingCallbacksAreLoggedAndTheRestStillRun) {
    LogCapture log;
    CallbackQueue& q = world.services().callbacks();
    q.post([&] { trace.push_back("first"); });
    q.post([] { throw MissingReference("destroyed engine::Object"); });
    // A callback posted during the pump waits for the next frame, so callbacks that keep posting
    // cannot hold up a frame forever.
    q.post([&] {
        trace.push_back("third");
        q.post([&] { trace.push_back("posted while pumping"); });
    });
    world.frame(kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(log.count("A platform service callback failed: destroyed engine::Object"), 1);
    world.frame(kFrame);
    EXPECT_EQ(trace.back(), "posted while pumping");
}

TEST_F(ServicesTest, ReplacingAServiceDropsWhatItHadQueued) {
    Services& s = world.services();
    fake.video.holdVideos = false;
    s.video().play("intro", [&] { trace.push_back("old video"); });
    // The sign-in is queued before anyone subscribes, but the signal is raised at delivery, so the
    // subscriber added next still hears it.
    s.gameService().initialize();
    s.gameService().signInSucceeded().add([&] { trace.push_back("old sign-in"); });

    struct Quiet : Video {
        void play(const std::string&, std::function<void()>) override {}
        bool isPlaying() const override { return false; }
    };
    // With holdVideos off the end of intro is already queued, and replacing the service throws
    // that answer away. The sign-in answer survives, since passing null replaces nothing.
    s.setVideo(std::make_unique<Quiet>());
    s.setGameService(nullptr);  // null keeps the current one
    world.frame(kFrame);
    EXPECT_EQ(trace, std::vector<std::string>{"old sign-in"});
    // Quiet is not a fake, so a FakeServices can no longer be made from these services.
    EXPECT_THROW(FakeServices::of(s), std::logic_error);
}
