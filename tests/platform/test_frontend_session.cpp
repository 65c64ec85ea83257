// The front ends' shared session, driven by a fake surface, sound output and hands: what
// the window and the page both rely on when they start, pause, come back and keep time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio_source.h"
#include "platform/frontend_session.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/frontend_fakes.h"
#include "platform/store_spy.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A world with a scene to start, and everything a session is fed with.
struct Rig {
    World world;
    FrontendOptions options;
    FakeSurface surface;
    FakeAudio audio;
    FakeHands hands;
    // Counts the calls of the hook that platform() hands to the session.
    int fits = 0;

    // The scene is empty but registered under the name the options ask for, so a test can tell
    // from the scene's name whether the session loaded it.
    explicit Rig(WorldConfig config = {}) : world(std::move(config)) {
        world.registerScene("start", [](World&) {});
        options.scene = "start";
    }
    // The hook captures this rig by address, so the rig has to stay in place and outlive the
    // session that holds the hook. The 1 is the clock's unit, meaning seconds.
    FrontendSession::Platform platform(bool audioLater = false) {
        return {60, audioLater, 1, [this] { ++fits; }};
    }
};

}  // namespace

TEST(FrontendSession, ARendererThatCannotDrawGivesItsReasonsAndStartsNothing) {
    Rig rig;
    rig.surface.draws = false;
    rig.surface.reasons = {"renderer: no OpenGL ES 3 context"};
    std::vector<std::string> errors;
    {
        FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
        EXPECT_FALSE(session.start(ArtLibrary{}, rig.platform(), errors));
        EXPECT_EQ(rig.world.scene().name(), "") << "no scene was loaded";
        EXPECT_EQ(rig.surface.attached, nullptr);
        EXPECT_EQ(rig.audio.opens, 0);
        EXPECT_EQ(rig.fits, 0);
        // After a refused start the sound system may not exist at all. If it does, it must hold no
        // mixer.
        if (auto* sound = rig.world.system<AudioSystem>()) {
            EXPECT_EQ(sound->mixer(), nullptr);
        }
    }
    // Compared after the session is gone: the errors are exactly the surface's reasons, with
    // nothing added by the start or by the teardown.
    EXPECT_EQ(errors, rig.surface.reasons);
}

TEST(FrontendSession, StartingAttachesTheMixerOnceAndOpensTheOutputWhenAsked) {
    struct Case {
        const char* what;
        bool audioLater;
        bool outputWorks;
        bool mixerAttachedAtEnd;
        bool saysSilent;
    };
    const Case cases[] = {
        {"output at the start", false, true, true, false},
        {"output after the first frame", true, true, true, false},
        {"no output at the start", false, false, false, true},
        {"no output after the first frame", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.audio.works = c.outputWorks;
        // The surface can give reasons although it draws. Such notes belong in the log and must
        // leave the list of errors empty.
        rig.surface.reasons = {"art: the bake is of other art; the atlas is built now"};
        LogCapture log;
        std::vector<std::string> errors;
        {
            // The inner scope ends the session while the rig lives on, so what its destructor
            // undoes can be checked below.
            FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
            ASSERT_TRUE(session.start(ArtLibrary{}, rig.platform(c.audioLater), errors));
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(log.contains("the atlas is built now")) << "a renderer's notes are logged";
            auto* sound = rig.world.system<AudioSystem>();
            ASSERT_NE(sound, nullptr);
            // False only in the third case, where the output was tried during the start and
            // failed. In the fourth the mixer is attached at first and taken off again once
            // openAudio() finds no device.
            EXPECT_EQ(sound->mixer() == &session.mixer(), c.audioLater || c.outputWorks)
                << "the mixer plays from the start, unless it is known there is no output";
            EXPECT_EQ(rig.audio.opens, c.audioLater ? 0 : 1);
            // Called twice on purpose. With the output opened at the start both calls must do
            // nothing; with audioLater the first one opens it and the second must not, even if the
            // first attempt failed.
            session.openAudio();
            session.openAudio();
            EXPECT_EQ(rig.audio.opens, 1) << "the output is opened once";
            EXPECT_EQ(sound->mixer() == &session.mixer(), c.mixerAttachedAtEnd);
            EXPECT_EQ(log.count("sound: no audio device (none here); the game runs silent"), c.saysSilent ? 1 : 0);
            EXPECT_EQ(rig.world.scene().name(), "start");
            EXPECT_EQ(rig.surface.attached, &rig.world);
            EXPECT_EQ(rig.fits, 1) << "the surface is measured before the scene is built";
            EXPECT_TRUE(rig.world.app().focused);
        }
        EXPECT_EQ(rig.surface.attached, nullptr) << "the world is left without the renderer";
        // Holds for the failed outputs too: the session closes the output once whether or not it
        // ever opened.
        EXPECT_EQ(rig.audio.closes, 1);
        EXPECT_EQ(rig.world.system<AudioSystem>()->mixer(), nullptr) << "nor the mixer";
    }
}

TEST(FrontendSession, LeavingLetsGoOfEverythingCommitsAndStopsUntilThePlayerIsBack) {
    // Declared before the rig, so it outlives the world whose store reports to it.
    std::vector<bool> commits;  // true: durable
    WorldConfig config;
    config.store = engine::testing::DurabilitySpy::store(commits);
    Rig rig(std::move(config));
    FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
    std::vector<std::string> errors;
    ASSERT_TRUE(session.start(ArtLibrary{}, rig.platform(), errors));

    Input& input = rig.world.input();
    // Two keys and a finger are held down and carried through one frame, so the pause has
    // something of each kind to let go of.
    rig.hands.setKey(input, "left", true);
    rig.hands.setKey(input, "escape", true);
    input.fingerDown(0, {10, 20});
    session.frame(1.0 / 60);
    ASSERT_TRUE(input.getKey("left"));
    ASSERT_EQ(input.touchCount(), 1);
    rig.world.store().setInt("coins", 5);
    // Forget the commits made so far, so that a durable one found below can only come from the
    // pause.
    commits.clear();
    const int presents = rig.surface.presents;

    ASSERT_TRUE(session.pause());
    EXPECT_TRUE(session.paused());
    EXPECT_FALSE(rig.world.app().focused);
    EXPECT_TRUE(session.mixer().paused());
    EXPECT_EQ(rig.hands.lifts, 1);
    EXPECT_FALSE(rig.hands.keyHeld("left"));
    EXPECT_FALSE(rig.hands.keyHeld("escape"));
    // The frame of no time saw the finger cancelled and the keys up, and was shown.
    EXPECT_FALSE(input.getKey("left"));
    EXPECT_TRUE(input.getKeyUp("escape"));
    // The cancelled finger still counts as a touch during that one frame; this is how the game
    // gets to see the Canceled phase instead of a finger that just vanishes.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(rig.surface.presents, presents + 1);
    EXPECT_NE(std::find(commits.begin(), commits.end(), true), commits.end()) << "the record is made durable";

    // A page may report both a blur and a hide for one departure. The second call returns false,
    // lifts no hands and presents no frame.
    EXPECT_FALSE(session.pause()) << "a second loss (a hide after a blur) does nothing more";
    EXPECT_EQ(rig.hands.lifts, 1);
    EXPECT_EQ(rig.surface.presents, presents + 1);

    session.resume();
    EXPECT_FALSE(session.paused());
    EXPECT_TRUE(rig.world.app().focused);
    EXPECT_FALSE(session.mixer().paused());
}

TEST(FrontendSession, TheClockNeverHandsTheGameTheTimeAway) {
    struct Case {
        const char* what;
        double clockUnit;   // the front end's clock: seconds, or the page's milliseconds
        double fixedStep;
        std::vector<double> expected;  // the steps of the frames below
    };
    // Frames at 10, 10.5, then away for a minute (paused), then 70.25 and 70.5 seconds.
    const Case cases[] = {
        {"a window's clock", 1, 0, {1.0 / 60, 0.5, 1.0 / 60, 0.25}},
        {"a page's clock", 1000, 0, {1.0 / 60, 0.5, 1.0 / 60, 0.25}},
        {"a fixed step", 1, 0.02, {0.02, 0.02, 0.02, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.options.fixedStep = c.fixedStep;
        FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
        std::vector<std::string> errors;
        auto platform = rig.platform();
        platform.clockUnit = c.clockUnit;
        ASSERT_TRUE(session.start(ArtLibrary{}, platform, errors));
        // The times below are written in seconds and scaled to the clock's unit, so 10.5 becomes
        // 10500 for the page, yet both clocks must give the same steps in seconds.
        const double u = c.clockUnit;
        std::vector<double> steps;
        // The first step has no earlier time to subtract, so it is one frame at the given rate of
        // 60: 1/60 s. The next is the real difference, 10.5 - 10 = 0.5.
        steps.push_back(session.step(10 * u, 60));
        steps.push_back(session.step(10.5 * u, 60));
        // Pausing makes the session forget its last time. Otherwise the next step would be 70.25 -
        // 10.5 = 59.75 s; it is 1/60 instead, and the one after is measured again: 0.25. A fixed
        // step ignores the clock throughout.
        session.pause();
        session.resume();
        steps.push_back(session.step(70.25 * u, 60));
        steps.push_back(session.step(70.5 * u, 60));
        ASSERT_EQ(steps.size(), c.expected.size());
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.expected[i], 1e-9) << "frame " << i;
    }
}

TEST(FrontendSession, AScriptAndADriverAreFedFromTheScenesFirstFrameUntilTheFramesAskedFor) {
    Rig rig;
    rig.options.frames = 3;
    std::string error;
    ASSERT_TRUE(rig.options.script.parse("0 down 5 5\n2 up\n", &error)) << error;
    std::vector<long long> driven;
    // Records the frame number of every call, so a skipped, repeated or early frame shows up in
    // the comparison at the end.
    rig.options.driver = [&](World&, long long frame) { driven.push_back(frame); };
    FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
    std::vector<std::string> errors;
    ASSERT_TRUE(session.start(ArtLibrary{}, rig.platform(), errors));
    EXPECT_TRUE(driven.empty()) << "the frame that builds the scene is nobody's";
    session.frame(1.0 / 60);
    EXPECT_EQ(rig.world.input().touchCount(), 1) << "the script's frame 0 is the scene's first frame";
    // One of the three frames has been played. The frame that built the scene does not count
    // towards the limit, or the session would end one frame early.
    EXPECT_FALSE(session.done());
    session.frame(1.0 / 60);
    session.frame(1.0 / 60);
    EXPECT_EQ(driven, (std::vector<long long>{0, 1, 2}));
    EXPECT_TRUE(session.done());
}

TEST(FrontendSession, TheScreenFollowsTheSurfaceAndAQuitEndsTheSession) {
    Rig rig;
    FrontendSession session(rig.world, rig.options, rig.surface, rig.audio, rig.hands);
    std::vector<std::string> errors;
    ASSERT_TRUE(session.start(ArtLibrary{}, rig.platform(), errors));
    // The return value says whether the size changed. The new size has to reach both the world's
    // screen and the surface.
    EXPECT_TRUE(session.resize(540, 960));
    EXPECT_FALSE(session.resize(540, 960)) << "the same size again";
    EXPECT_EQ(rig.world.screen().width, 540);
    EXPECT_EQ(rig.world.screen().height, 960);
    EXPECT_EQ(rig.surface.width, 540);
    EXPECT_FALSE(session.done()) << "no frame count: until the player leaves";
    // The request alone ends the session; done() reports it without another frame being run.
    rig.world.app().quitRequested = true;
    EXPECT_TRUE(session.done());
}
