// Paths, curves along them and the tweens that move objects.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/tween.h"

using namespace engine;

namespace {

// Length of one simulated frame in seconds; 60 of them make up a one-second tween.
constexpr double kFrame = 1.0 / 60;

// Provides a world, its tween system and two named paths. Callbacks made by record() append their
// number to completions, which shows both how often and for which tween they ran.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs first so that state left by an earlier test cannot influence this one.
        resetSharedState();
        tweens = world.system<TweenSystem>();
        ASSERT_NE(tweens, nullptr);
        tweens->paths().add("Straight", {{0, 0}, {10, 0}});
        // Short hops then long legs: a curve walked by its own parameter would crawl and race.
        tweens->paths().add("Uneven", {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {8, 0.5f}, {8, 9}});
    }
    // The callback captures the fixture, so a tween may call it at any time while the test runs.
    // The number it receives is the one passed to moveAlongPath.
    std::function<void(int)> record() {
        return [this](int p) { completions.push_back(p); };
    }
    World world;
    TweenSystem* tweens = nullptr;
    std::vector<int> completions;
};

}  // namespace

TEST(Ease, SineInOutShapesTheTimeFraction) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // At a quarter of the time the in-out sine gives (1 - cos(45°)) / 2 = 0.1464466. Fractions
    // outside 0 to 1 are clamped, so -1 gives 0 and 2 gives 1, and a NaN gives 0 instead of
    // spreading into positions.
    const Case cases[] = {
        {Ease::InOutSine, 0.0f, 0.0f},  {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.75f, 0.8535534f}, {Ease::InOutSine, 1.0f, 1.0f}, {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 0.2928932f}, {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InOutSine, -1.0f, 0.0f}, {Ease::InOutSine, 2.0f, 1.0f}, {Ease::Linear, std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(ease(c.ease, c.t), c.expected, 1e-6f) << "t = " << c.t;
}

TEST(Spline, PassesThroughEveryPointAndMeasuresItsLength) {
    const std::vector<Vec2> pts{{0, 0}, {1, 3}, {4, 3}, {6, -2}, {6.1f, -2}, {9, 0}};
    for (bool closed : {false, true}) {
        Spline s(pts, closed);
        float polyline = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            // distanceOf turns a point's index into a distance along the curve and pointAt turns
            // it back into a position, so this checks that the two agree with each other and with
            // the input.
            Vec2 p = s.pointAt(s.distanceOf(static_cast<int>(i)));
            EXPECT_NEAR(p.x, pts[i].x, 1e-4f) << "point " << i << (closed ? " closed" : " open");
            EXPECT_NEAR(p.y, pts[i].y, 1e-4f) << "point " << i << (closed ? " closed" : " open");
            if (i > 0) polyline += distance(pts[i - 1], pts[i]);
        }
        // A closed curve also has a leg from the last point back to the first, which the loop
        // above does not count.
        if (closed) polyline += distance(pts.back(), pts.front());
        // A smooth curve through the points is a little longer than the chords.
        EXPECT_GE(s.length(), polyline * 0.999f);
        // The upper bound catches loops and overshoot between the points; the small allowance in
        // the lower one leaves room for a length that is measured numerically.
        EXPECT_LE(s.length(), polyline * 1.3f);
    }
    Spline loop(pts, true);
    // On a closed curve distances wrap around: one unit past the full length is the same place as
    // one unit from the start.
    Vec2 a = loop.pointAt(1.0f), b = loop.pointAt(loop.length() + 1.0f);
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST(Spline, NeverDoublesBackOnUnevenSpacing) {
    // Collinear points a step of 1 and then of 20 apart: a uniform curve would swing back
    // behind the start before the long leg.
    Spline s({{0, 0}, {1, 0}, {21, 0}, {22, 0}}, false);
    // Starts below the first sample, which lies at x = 0, so the first comparison passes.
    float lastX = -1;
    for (int i = 0; i <= 400; ++i) {
        // Samples 401 places at even distances of 22 / 400 = 0.055 units. x may never fall by more
        // than the rounding tolerance.
        Vec2 p = s.pointAt(s.length() * static_cast<float>(i) / 400);
        EXPECT_GE(p.x, lastX - 1e-4f) << "sample " << i;
        EXPECT_NEAR(p.y, 0, 1e-5f);
        lastX = p.x;
    }
    // Exactly the straight distance from 0 to 22; a swing backwards would have made the curve
    // longer.
    EXPECT_NEAR(s.length(), 22.0f, 1e-3f);
}

TEST(Spline, DegeneratePathsStayPut) {
    // A single point has no length and no direction. Any distance gives the point itself, and the
    // direction is the zero vector rather than the result of dividing by zero.
    Spline one({{3, 4}}, false);
    EXPECT_EQ(one.length(), 0.0f);
    EXPECT_EQ(one.pointAt(5), (Vec2{3, 4}));
    EXPECT_EQ(one.directionAt(0), (Vec2{}));
    // Several points in one place behave like a single point.
    Spline same({{1, 1}, {1, 1}, {1, 1}}, false);
    EXPECT_EQ(same.length(), 0.0f);
    EXPECT_EQ(same.pointAt(0.5f), (Vec2{1, 1}));
    Spline repeated({{0, 0}, {2, 0}, {2, 0}, {4, 0}}, false);  // a doubled interior point
    // The doubled point adds a leg of no length: 2 + 0 + 2 = 4. Distance 3 then lies one unit into
    // the last leg, at x = 3.
    EXPECT_NEAR(repeated.length(), 4.0f, 1e-3f);
    EXPECT_NEAR(repeated.pointAt(3.0f).x, 3.0f, 1e-2f);
}

TEST_F(TweenTest, MovesAlongAStraightPathWithSineInOut) {
    Object& o = world.createObject("Enemy");
    // Starts away from the path and with a z of its own, to show which parts of the position the
    // tween takes over.
    o.setPosition({5, 5, 2});
    TweenId id = tweens->moveAlongPath(o, "Straight", 1.0f, record(), 7);
    ASSERT_TRUE(id.valid());
    struct Step {
        int frames;    // run before checking
        float x;
    };
    // At 25 % of the time the sine in-out fraction is 0.1464..., so 1.464 of the 10 units.
    const Step steps[] = {{0, 0.0f}, {15, 1.4644661f}, {15, 5.0f}, {15, 8.5355339f}, {15, 10.0f}};
    int total = 0;
    for (const Step& s : steps) {
        world.frames(s.frames, kFrame);
        total += s.frames;
        EXPECT_NEAR(o.position().x, s.x, 5e-4f) << "after " << total << " frames";
        EXPECT_NEAR(o.position().y, 0.0f, 1e-5f);
        EXPECT_EQ(o.position().z, 2.0f);  // the tween moves in the plane only
    }
    // The callback ran once and was given the 7 from the call. After that the id is no longer
    // active.
    EXPECT_EQ(completions, std::vector<int>{7});
    EXPECT_FALSE(tweens->isActive(id));
    EXPECT_EQ(tweens->activeCount(), 0);
}

TEST_F(TweenTest, TravelsAtAnEvenSpeedByArcLength) {
    Object& o = world.createObject("Enemy");
    const int frames = 240;
    // Lasts 240 frames, or four seconds, with linear easing, so that any change in speed must come
    // from the way the curve is walked.
    tweens->moveAlongPath(o, "Uneven", frames * static_cast<float>(kFrame), record(), 0, Ease::Linear);
    const float length = tweens->paths().find("Uneven")->spline->length();
    Vec2 last = o.position().xy();
    float travelled = 0, shortest = 1e9f, longest = 0;
    for (int i = 0; i < frames; ++i) {
        world.frame(kFrame);
        // Measures the straight distance between two frames. Around bends this is slightly shorter
        // than the way along the curve, which the tolerances below allow for.
        float step = distance(last, o.position().xy());
        last = o.position().xy();
        travelled += step;
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
    }
    const float expected = length / frames;
    // Checking both the shortest and the longest step catches a slow stretch and a fast one, which
    // the average would hide.
    EXPECT_NEAR(shortest, expected, expected * 0.05f);
    EXPECT_NEAR(longest, expected, expected * 0.05f);
    EXPECT_NEAR(travelled, length, length * 0.01f);
    EXPECT_NEAR(last.x, 8.0f, 1e-4f);
    EXPECT_NEAR(last.y, 9.0f, 1e-4f);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(TweenTest, TimeIsScaledGameTime) {
    struct Case {
        float scale;
        int framesToFinish;  // a 1 s tween at 60 frames per second
    };
    // At scale 0.5 a frame advances the tween by 1/120 s, so one second takes 120 frames; at scale
    // 2 it takes 30.
    for (Case c : {Case{1.0f, 60}, Case{0.5f, 120}, Case{2.0f, 30}}) {
        completions.clear();
        world.setTimeScale(c.scale);
        Object& o = world.createObject("E");
        tweens->moveAlongPath(o, "Straight", 1.0f, record(), 1);
        // Stops one frame early to pin down the exact frame of completion, so rounding in the
        // summed time must neither finish the tween sooner nor cost it an extra frame.
        world.frames(c.framesToFinish - 1, kFrame);
        EXPECT_TRUE(completions.empty()) << "time scale " << c.scale;
        EXPECT_LT(o.position().x, 10.0f);
        world.frame(kFrame);
        EXPECT_EQ(completions.size(), 1u) << "time scale " << c.scale;
        // Compared exactly: a finished tween stands on the last point, not merely near it.
        EXPECT_EQ(o.position().x, 10.0f);
    }
    // With time stopped the tween neither moves nor finishes, but it stays active and could go on
    // later.
    world.setTimeScale(0);
    Object& frozen = world.createObject("F");
    tweens->moveAlongPath(frozen, "Straight", 1.0f, record(), 1);
    world.frames(100, kFrame);
    EXPECT_EQ(frozen.position().x, 0.0f);
    EXPECT_EQ(tweens->activeCount(), 1);
}

TEST_F(TweenTest, CompletionCallsBackOnceAndMayStartTheNextLeg) {
    Object& o = world.createObject("E");
    TweenId second;
    // The callback starts another tween on the same system while that system is updating, so the
    // update has to cope with new tweens being added. The id in second is stored once the inner
    // call returns.
    tweens->moveAlongPath(o, "Straight", 0.5f, [&](int p) {
        completions.push_back(p);
        // Started from inside the update: it begins on the first point and waits a frame.
        second = tweens->moveAlongPath(o, "Uneven", 0.5f, record(), 99);
        EXPECT_EQ(o.position(), (Vec3{0, 0, 0}));
    }, 42);
    world.frames(30, kFrame);
    EXPECT_EQ(completions, std::vector<int>{42});
    EXPECT_TRUE(tweens->isActive(second));
    EXPECT_EQ(o.position(), (Vec3{0, 0, 0}));
    // The second leg also lasts 30 frames and did not use the one it was started in, so 29 frames
    // are not enough and the next one completes it.
    world.frames(29, kFrame);
    EXPECT_EQ(completions, std::vector<int>{42});
    world.frame(kFrame);
    EXPECT_EQ(completions, (std::vector<int>{42, 99}));
    EXPECT_EQ(tweens->activeCount(), 0);
}

TEST_F(TweenTest, DiesSilentlyWithItsObject) {
    Object& a = world.createObject("A");
    Object& b = world.createObject("B");
    TweenId ida = tweens->moveAlongPath(a, "Straight", 1.0f, record(), 1);
    tweens->moveAlongPath(b, "Straight", 0.5f, record(), 2);
    // One frame short of the 30 that the half-second tween on b needs.
    world.frames(29, kFrame);
    // Destroyed on the frame its tween would have finished: no callback, no move.
    world.destroy(b);
    world.frame(kFrame);
    EXPECT_TRUE(completions.empty());
    // The tween on b is gone and the one on a carries on, so losing one object does not disturb
    // the other.
    EXPECT_EQ(tweens->activeCount(), 1);
    world.destroy(a);
    world.frames(60, kFrame);
    EXPECT_TRUE(completions.empty());
    EXPECT_FALSE(tweens->isActive(ida));
    EXPECT_EQ(tweens->activeCount(), 0);
}

TEST_F(TweenTest, KillStopsWhereItIsAndPausesWhileSwitchedOff) {
    Object& o = world.createObject("E");
    TweenId id = tweens->moveAlongPath(o, "Straight", 1.0f, record(), 1);
    world.frames(30, kFrame);
    o.setActive(false);
    // These 30 frames do not count for the tween: it resumes at the halfway point, x = 5, instead
    // of having finished meanwhile.
    world.frames(30, kFrame);
    o.setActive(true);
    EXPECT_NEAR(o.position().x, 5.0f, 2e-3f);
    tweens->kill(id);
    tweens->kill(id);      // twice: ignored
    tweens->kill({});      // nothing: ignored
    // A killed tween leaves the object where it was, neither jumping to the end nor returning to
    // the start, and its callback never runs.
    world.frames(60, kFrame);
    EXPECT_NEAR(o.position().x, 5.0f, 2e-3f);
    EXPECT_TRUE(completions.empty());
    // A new tween in the freed slot is not the killed one.
    TweenId next = tweens->moveAlongPath(o, "Straight", 1.0f, record(), 1);
    EXPECT_TRUE(tweens->isActive(next));
    EXPECT_FALSE(tweens->isActive(id));
}

TEST_F(TweenTest, UnknownPathLogsAndMovesNothing) {
    // Has to exist before the call below to catch the message that call logs.
    LogCapture log;
    Object& o = world.createObject("Lost");
    o.setPosition({1, 2, 0});
    TweenId id = tweens->moveAlongPath(o, "Nowhere", 1.0f, record(), 1);
    // The caller gets an invalid id, and the object stays where it was instead of being put at
    // some default place.
    EXPECT_FALSE(id.valid());
    EXPECT_EQ(log.count("no path named 'Nowhere'"), 1);
    world.frames(120, kFrame);
    EXPECT_EQ(o.position(), (Vec3{1, 2, 0}));
    EXPECT_TRUE(completions.empty());
}

TEST_F(TweenTest, OddDurationsFinishOnTheNextUpdate) {
    // A duration that is zero, negative or not finite counts as no duration at all. Infinity
    // therefore finishes at once as well, rather than leaving a tween that never ends.
    for (float seconds : {0.0f, -3.0f, std::nanf(""), INFINITY}) {
        completions.clear();
        Object& o = world.createObject("E");
        tweens->moveAlongPath(o, "Straight", seconds, record(), 5);
        world.frame(kFrame);
        EXPECT_EQ(completions, std::vector<int>{5}) << seconds;
        EXPECT_EQ(o.position().x, 10.0f);
    }
}

TEST_F(TweenTest, OrientToPathTurnsUpAlongTheTravel) {
    Object& plain = world.createObject("Plain");
    Object& turned = world.createObject("Turned");
    TweenOptions orient;
    orient.orientToPath = true;
    // Also shows that a tween may be started without a callback.
    tweens->moveAlongPath(plain, "Straight", 1.0f, nullptr, 0);
    tweens->moveAlongPath(turned, "Straight", 1.0f, nullptr, 0, orient);
    // Stops a third of the way through, while both tweens are still running. The path runs along
    // +x, so the turned object's up axis must point to (1, 0), while the plain one keeps its
    // rotation.
    world.frames(20, kFrame);
    EXPECT_EQ(plain.rotation(), Quat::identity());
    Vec3 up = turned.up();
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    EXPECT_NEAR(up.y, 0.0f, 1e-4f);
}

TEST(PathLibrary, ReadsNamedPathsAndNamesEveryProblem) {
    PathLibrary lib;
    std::vector<std::string> errors;
    // This library is reused by all the cases below, so "Left" and "Ring" act as the good content
    // that broken files must not harm.
    EXPECT_TRUE(lib.loadText("paths/a.json", R"({
        // comments are allowed
        "paths": {
            "Left": {"points": [[-4, 9], [0, 2], [4, -9]]},
            "Ring": {"points": [[0, 1], [1, 0], [0, -1], [-1, 0]], "closed": true}
        }})", errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(lib.find("Left"), nullptr);
    EXPECT_EQ(lib.find("Left")->points.size(), 3u);
    EXPECT_FALSE(lib.find("Left")->closed);
    EXPECT_TRUE(lib.find("Ring")->closed);
    EXPECT_EQ(lib.names(), (std::vector<std::string>{"Left", "Ring"}));

    struct Case {
        const char* text;
        const char* error;
    };
    // The messages name the file, then the place as a JSON Pointer, then the problem. In such a
    // pointer a slash inside a name is written ~1, so "a/b" becomes a~1b. The number 1e999 is too
    // large for a double, so that whole text is refused as invalid JSON.
    const Case cases[] = {
        {"{", "paths/b.json: not valid JSON"},
        {"[]", "paths/b.json: /: expected an object with \"paths\""},
        {R"({"paths": []})", "paths/b.json: /paths: expected an object of named entries"},
        {R"({"paths": {}, "extra": 1})", "paths/b.json: /extra: unknown field 'extra'"},
        {R"({"paths": {"P": {"points": [[0, 0], [1]]}}})", "paths/b.json: /paths/P/points/1: expected [x, y]"},
        {R"({"paths": {"P": {"points": [[0, "a"]]}}})", "paths/b.json: /paths/P/points/0: expected [x, y]"},
        {R"({"paths": {"P": {"points": []}}})", "paths/b.json: /paths/P/points: expected a list of at least one"},
        {R"({"paths": {"P": {}}})", "paths/b.json: /paths/P: a path needs \"points\""},
        {R"({"paths": {"P": {"points": [[0, 0]], "closed": 1}}})", "paths/b.json: /paths/P/closed: expected true or false"},
        {R"({"paths": {"P": {"points": [[0, 0]], "speed": 2}}})", "paths/b.json: /paths/P/speed: unknown field 'speed'"},
        {R"({"paths": {"a/b": 3}})", "paths/b.json: /paths/a~1b: expected an object"},
        {R"({"paths": {"Left": {"points": [[0, 0]]}}})", "paths/b.json: /paths/Left: path 'Left' is already defined"},
        {R"({"paths": {"P": {"points": [[0, 1e999]]}}})", "paths/b.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        errors.clear();
        EXPECT_FALSE(lib.loadText("paths/b.json", c.text, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
    // Nothing broken was kept, nothing good was lost.
    EXPECT_EQ(lib.find("P"), nullptr);
    // The duplicate "Left" in one of the cases had a single point; three points show that the
    // first definition was kept.
    EXPECT_EQ(lib.find("Left")->points.size(), 3u);
    // A good path beside a broken one still loads.
    errors.clear();
    lib.loadText("paths/c.json", R"({"paths": {"Bad": {"points": 1}, "Good": {"points": [[1, 1]]}}})", errors);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(lib.find("Bad"), nullptr);
    EXPECT_NE(lib.find("Good"), nullptr);
    // From code: no points, or points that are not finite, are refused with a log line.
    LogCapture log;
    EXPECT_FALSE(lib.add("Empty", {}));
    EXPECT_FALSE(lib.add("NaN", {{0, std::nanf("")}}));
    EXPECT_EQ(log.count("is not added"), 2);
}

TEST(PathLibrary, ShippedPathsLoadCleanly) {
    PathLibrary lib;
    std::vector<std::string> errors;
    // Loads the real content folder from the source tree, so a mistake in a path file fails here
    // before the game reads it.
    EXPECT_TRUE(lib.loadDirectory(std::string(VORSILT_SOURCE_DIR) + "/content/paths", errors));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Guards against a pass that means nothing, because a folder without any paths would also load
    // without errors.
    EXPECT_GT(lib.size(), 0u);
    errors.clear();
    // A folder that does not exist is a failure with one error, not an empty success.
    EXPECT_FALSE(lib.loadDirectory("/no/such/folder", errors));
    EXPECT_EQ(errors.size(), 1u);
}
