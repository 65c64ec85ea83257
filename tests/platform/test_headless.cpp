// The headless runner: exact frames, touches from a script and from a per-frame callback.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/headless/runner.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// What a component sees of the first touch, frame by frame.
struct TouchRecorder : Component {
    struct Seen {
        long long frame;
        int touches;
        TouchPhase phase;
        Vec2 position, delta;
    };
    // One entry per frame, also for frames without a touch, so the index equals the frame number
    // as long as the recorder exists from frame 0.
    std::vector<Seen> seen;
    void onFrame() override {
        const Input& in = input();
        // Canceled is only a filler for frames without a touch; the count of 0 marks them.
        Seen s{time().frameCount, in.touchCount(), TouchPhase::Canceled, {}, {}};
        if (in.touchCount() > 0) {
            s.phase = in.getTouch(0).phase;
            s.position = in.getTouch(0).position;
            s.delta = in.getTouch(0).deltaPosition;
        }
        seen.push_back(s);
    }
};

class HeadlessTest : public ::testing::Test {
protected:
    // Each test begins from the same shared state, whatever ran before it in this process.
    void SetUp() override { resetSharedState(); }
};

}  // namespace

TEST_F(HeadlessTest, ATouchScriptDrivesThePhasesFrameByFrame) {
    HeadlessRunner runner;
    auto& rec = runner.world().createObject("Recorder").addComponent<TouchRecorder>();
    std::string error;
    // The number that starts a line is the frame on which the event takes effect. The comment and
    // the blank line produce no event. Frames 2 and 5 have none either, and there the finger must
    // be reported as Stationary.
    ASSERT_TRUE(runner.loadScript("# a drag\n"
                                  "1 down 100 200\n"
                                  "3 move 110 190\n"
                                  "4 move 130 190\n"
                                  "\n"
                                  "6 up\n",
                                  &error))
        << error;
    EXPECT_EQ(runner.run(8, 1.0 / 60), 8);

    struct Expect {
        int touches;
        TouchPhase phase;
        Vec2 position, delta;
    };
    // Each delta is the move since the frame before: from (100, 200) to (110, 190) is (10, -10).
    // On frame 6 the finger is still counted, with the phase Ended, and it is gone only on frame
    // 7.
    const Expect expected[] = {
        {0, TouchPhase::Canceled, {}, {}},                            // 0: nothing yet
        {1, TouchPhase::Began, {100, 200}, {0, 0}},                   // 1
        {1, TouchPhase::Stationary, {100, 200}, {0, 0}},              // 2
        {1, TouchPhase::Moved, {110, 190}, {10, -10}},                // 3
        {1, TouchPhase::Moved, {130, 190}, {20, 0}},                  // 4
        {1, TouchPhase::Stationary, {130, 190}, {0, 0}},              // 5
        {1, TouchPhase::Ended, {130, 190}, {0, 0}},                   // 6
        {0, TouchPhase::Canceled, {}, {}},                            // 7: the finger is gone
    };
    ASSERT_EQ(rec.seen.size(), std::size(expected));
    for (size_t i = 0; i < rec.seen.size(); ++i) {
        const auto& s = rec.seen[i];
        const Expect& e = expected[i];
        EXPECT_EQ(s.frame, static_cast<long long>(i));
        EXPECT_EQ(s.touches, e.touches) << "frame " << i;
        // Without a touch the other fields are fillers and say nothing.
        if (s.touches == 0) continue;
        EXPECT_EQ(s.phase, e.phase) << "frame " << i;
        EXPECT_EQ(s.position, e.position) << "frame " << i;
        EXPECT_EQ(s.delta, e.delta) << "frame " << i;
    }
    EXPECT_NEAR(runner.world().time().realtimeSinceStartup, 8.0 / 60, 1e-9);
    EXPECT_EQ(runner.frame(), 8);
}

TEST_F(HeadlessTest, MalformedScriptsNameTheLineAndKeepTheOldScript) {
    HeadlessRunner runner;
    std::string error;
    // A good script with a single event goes in first. Its event must still be the only one after
    // every refusal below.
    ASSERT_TRUE(runner.loadScript("0 down 1 2\n", &error));
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 down 1\n", "line 1: "},
        {"# header\n\n5 wiggle 1 2\n", "line 3: "},
        {"0 down 1 2\n-4 up\n", "line 2: "},
        {"0 key space sideways\n", "line 1: "},
        {"zero down 1 2\n", "line 1: "},
        {"0 down 1 2 3\n", "line 1: unexpected '3' after 'down'"},
        {"0 down 1 2\n1 up now\n", "line 2: unexpected 'now' after 'up'"},
        {"0 down 1e50 2\n", "line 1: "},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(runner.loadScript(c.text, &error)) << c.text;
        // rfind with position 0 finds the text only at the very start, so this compares prefixes:
        // some rows give the whole message, others just the line.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    EXPECT_EQ(runner.script().events().size(), 1u);
    // A file's errors name it, then the line; what is not a file is refused whole.
    const std::string file = testing::TempDir() + "vorsilt_bad.touch";
    // The temporary stream closes the file at the end of the statement, so the text is on disk
    // before it is loaded.
    std::ofstream(file) << "0 down 1 2\n\n2 wiggle\n";
    struct FileCase {
        std::string path, error;
    };
    const FileCase files[] = {
        {file, file + ": line 3: unknown event 'wiggle'"},
        {"/no/such/script.txt", "/no/such/script.txt: cannot be read: No such file or directory"},
        {testing::TempDir(), testing::TempDir() + ": is a folder, not a file"},
    };
    for (const FileCase& c : files) {
        error.clear();
        EXPECT_FALSE(runner.loadScriptFile(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(runner.script().events().size(), 1u);
    std::remove(file.c_str());
}

TEST_F(HeadlessTest, TheFrameCallbackFeedsInputAndCanStopTheRun) {
    // Declared outside the inner block so that the world outlives the runner and can be run on
    // without it.
    World world;
    auto& rec = world.createObject("Recorder").addComponent<TouchRecorder>();
    {
        HeadlessRunner runner(world);
        runner.setFrameCallback([&](World& w, long long frame) {
            // A bot: touch on frame 2, drag 5 px a frame, stop after frame 5.
            if (frame == 2) w.input().fingerDown(0, {50, 50});
            // Frame 3 moves the finger to 55 and frame 5 to 65, 5 pixels each time.
            if (frame > 2) w.input().fingerMove(0, {50.0f + 5.0f * static_cast<float>(frame - 2), 50});
            // The stop takes effect after the current frame has been completed, so frames 0 to 5
            // are played and run() returns 6.
            if (frame == 5) runner.stop();
        });
        EXPECT_EQ(runner.run(100, 0.02), 6);
        // The callback is called for this frame too, as number 6, and moves the finger to 50 + 5 *
        // 4 = 70.
        world.frame(0.02);  // frames run directly still advance the script's count
        EXPECT_EQ(runner.frame(), 7);
    }
    ASSERT_EQ(rec.seen.size(), 7u);
    EXPECT_EQ(rec.seen[2].phase, TouchPhase::Began);
    EXPECT_EQ(rec.seen[5].delta, (Vec2{5, 0}));
    EXPECT_EQ(rec.seen[6].position, (Vec2{70, 50}));
    // The runner is gone and its hook with it: the world runs on without it.
    world.frame(0.02);
    EXPECT_EQ(rec.seen.size(), 8u);
    // The finger is still down because nobody lifted it, and with the callback gone nothing moves
    // it.
    EXPECT_EQ(rec.seen.back().phase, TouchPhase::Stationary);
}

TEST_F(HeadlessTest, RunUntilEndsBeforeTheFirstFrameItsConditionHolds) {
    // As the simulator plays a run: at most `frames`, and none once the run is over.
    struct Case {
        long long overAfter;  // frames after which the condition holds
        long long frames;     // the limit
        long long ran;
    };
    // The condition is tested before each frame. Over after 3 plays three frames, the test ahead
    // of the fourth ending the run; over after 0 plays none; over after 1000 never comes true
    // within 10 frames, so the limit ends it.
    const Case cases[] = {{3, 100, 3}, {0, 100, 0}, {1000, 10, 10}};
    for (const Case& c : cases) {
        HeadlessRunner runner;
        long long fed = 0;
        // Counts the frames through the callback, which makes the condition depend on the very
        // frames being run.
        runner.setFrameCallback([&](World&, long long) { ++fed; });
        EXPECT_EQ(runner.runUntil([&] { return fed >= c.overAfter; }, c.frames), c.ran) << c.overAfter;
        EXPECT_EQ(fed, c.ran) << c.overAfter;
        EXPECT_EQ(runner.world().time().frameCount, c.ran) << c.overAfter;
    }
}
