// Animators: parameters drive transitions, clips write properties over time, override
// sets swap clips, events call operations, and bad names or files never break a run.
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// Stands in for game code that a clip event calls: it counts the calls and keeps the last
// argument.
struct Listener : Component {
    int finished = 0;
    int lastArg = 0;
    void Finished(int arg) {
        ++finished;
        lastArg = arg;
    }
    // The string must match the method named by Blink's event in the library below.
    static void reflect(Reflect<Listener>& r) { r.method("Finished", &Listener::Finished); }
};

// One small controller covers the different kinds of transition. Flash returns to Idle only when
// Hit is off and the clip has played once, Blink after two loops whatever the parameters, and Hp
// starts at 3 so that Pop stays out of reach until a test lowers it. The Gold set swaps Flash
// alone.
const char* kLibrary = R"({
  "clips": {
    "Idle":  {"length": 1, "loop": true},
    "Flash": {"length": 0.5, "tracks": [
        {"property": "color", "keys": [[0, "#ffffff"], [0.5, "#ff0000"]]},
        {"property": "scale", "keys": [[0, 1], [0.5, [2, 3]]]}]},
    "FlashGold": {"length": 0.5, "tracks": [{"property": "color", "keys": [[0, "#ffff00"], [0.5, "#ffff00"]]}]},
    "Blink": {"length": 0.2, "loop": true, "events": [{"time": 0.1, "method": "Finished", "arg": 7}],
              "tracks": [{"path": "Glow", "property": "active", "keys": [[0, true], [0.1, false]]}]},
    "Pop":   {"length": 0.25, "destroyAtEnd": true}
  },
  "controllers": {
    "Enemy": {
      "parameters": {"Hit": "bool", "Warn": "trigger", "Hp": {"type": "float", "default": 3}},
      "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Flash", "clip": "Flash"},
                 {"name": "Blink", "clip": "Blink"}, {"name": "Pop", "clip": "Pop"}],
      "transitions": [
        {"from": "any", "to": "Blink", "when": ["Warn"]},
        {"from": "Idle", "to": "Flash", "when": ["Hit"]},
        {"from": "Flash", "to": "Idle", "when": ["!Hit"], "exitTime": 1},
        {"from": "Blink", "to": "Idle", "exitTime": 2},
        {"from": "Idle", "to": "Pop", "when": ["Hp < 0.5"]}
      ]
    }
  },
  "overrides": {"Gold": {"controller": "Enemy", "clips": {"Flash": "FlashGold"}}}
})";

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        lib = &world.system<AnimationSystem>()->library();
        std::vector<std::string> errors;
        ASSERT_TRUE(lib->loadText("anim.json", kLibrary, errors)) << errors.front();
        ASSERT_TRUE(lib->validate(errors)) << errors.front();
    }
    // Builds what the clips write to: a SpriteRenderer for the color tracks and a child named Glow
    // for Blink's active track.
    Animator& make(const char* controller = "Enemy") {
        Object& o = world.createObject("Enemy");
        o.addComponent<SpriteRenderer>().sprite = {"circle"};
        world.createObject("Glow", &o);
        auto& a = o.addComponent<Animator>();
        a.controller = controller;
        return a;
    }
    // At 0.05 s a frame the clip lengths are whole numbers of frames: Flash takes 10, Blink 4 a
    // loop and Pop 5.
    void frames(int n) { world.frames(n, 0.05); }
    LogCapture quiet;  // events nobody takes are logged; tests that care look themselves
    // Declared after the log capture and so destroyed before it, which keeps anything logged
    // during teardown captured as well.
    World world;
    AnimationLibrary* lib = nullptr;
};

}  // namespace

VORSILT_REGISTER(Listener);

TEST_F(AnimationTest, ABoolMovesTheStateAndTheClipWritesOverTime) {
    Animator& a = make();
    auto* sr = a.getComponent<SpriteRenderer>();
    frames(2);
    EXPECT_TRUE(a.isInState("Idle"));
    // The frame that makes the transition already advances the new clip, so five frames put it at
    // half its length: green has gone from 1 to 0.5 and the y scale from 1 to 2.
    a.setBool("Hit", true);
    frames(5);  // 0.25 s into the half-second flash
    EXPECT_EQ(a.currentState(), "Flash");
    EXPECT_NEAR(sr->color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(a.object().localScale().y, 2.0f, 1e-4f);
    frames(6);  // past the end: the last key holds, and "!Hit" is not yet true
    EXPECT_EQ(sr->color, (Color{1, 0, 0, 1}));
    // The key gives only x and y; z stays at 1.
    EXPECT_EQ(a.object().localScale(), (Vec3{2, 3, 1}));
    EXPECT_TRUE(a.isInState("Flash"));
    // Once played, the clip leaves the colour to game code.
    sr->color = Color::white();
    frames(1);
    EXPECT_EQ(sr->color, Color::white());
    // The exit time of 1 has long passed, so Hit was the only thing holding the state and one
    // frame is enough to leave it.
    a.setBool("Hit", false);
    frames(1);
    EXPECT_TRUE(a.isInState("Idle"));
}

TEST_F(AnimationTest, ATriggerFiresOnceAndFloatsCompare) {
    Animator& a = make();
    frames(1);
    // Warn works from any state, but Blink has no way back except its exit time.
    a.setTrigger("Warn");
    frames(1);
    EXPECT_TRUE(a.isInState("Blink"));
    EXPECT_FALSE(a.getBool("Warn"));  // used up by the transition
    frames(8);                        // 0.4 s = two loops: exit time 2
    EXPECT_TRUE(a.isInState("Idle"));
    // Long enough for a trigger that was still set to start Blink again.
    frames(10);
    EXPECT_TRUE(a.isInState("Idle"));  // no second firing
    a.setTrigger("Warn");
    // Withdrawn before a frame has run, so no transition gets to see it.
    a.resetTrigger("Warn");
    frames(2);
    EXPECT_TRUE(a.isInState("Idle"));

    // Still not below the 0.5 that the transition to Pop asks for; 0.25 is.
    a.setFloat("Hp", 1);
    frames(1);
    EXPECT_TRUE(a.isInState("Idle"));
    a.setFloat("Hp", 0.25f);
    frames(1);
    EXPECT_TRUE(a.isInState("Pop"));
}

TEST_F(AnimationTest, AnOverrideSetSwapsAClipEvenMidState) {
    Animator& a = make();
    auto* sr = a.getComponent<SpriteRenderer>();
    // Set before the state is entered, so Flash plays FlashGold from its first frame. Both of its
    // keys are the same yellow, which makes the color independent of the time.
    a.setOverrides("Gold");
    a.setBool("Hit", true);
    frames(3);
    EXPECT_EQ(a.currentClip(), "FlashGold");
    EXPECT_EQ(sr->color, (Color{1, 1, 0, 1}));
    // The state is not left by this: only its clip changes. The next frame is the fourth in Flash,
    // 0.2 s of 0.5, where blue has fallen from 1 to 0.6.
    a.setOverrides("");
    frames(1);
    EXPECT_EQ(a.currentClip(), "Flash");
    EXPECT_TRUE(a.isInState("Flash"));
    EXPECT_LT(sr->color.b, 1.0f);  // the original flash, from where the state was
}

TEST_F(AnimationTest, DestroyAtEndRemovesTheObjectWhenTheClipEnds) {
    Animator& a = make();
    // The handle turns false once the object is destroyed. The reference to the animator goes with
    // the object and must not be used after that.
    Handle<Object> obj = &a.object();
    frames(1);
    a.play("Pop");
    frames(4);  // 0.2 s of 0.25
    EXPECT_TRUE(obj);
    // Brings the clip to 0.3 s, past its end at 0.25.
    frames(2);
    EXPECT_FALSE(obj);
}

TEST_F(AnimationTest, EventsCallOperationsAndActiveTracksSwitchChildren) {
    Animator& a = make();
    auto& listener = a.object().addComponent<Listener>();
    Object* glow = a.object().findChild("Glow");
    // Blink lasts 0.2 s and has its event at 0.1, so the event is due at 0.1 and 0.3 s. The test
    // ends at 0.35 s, before the exit time of two loops at 0.4 s. The active track switches at its
    // key and has no values between.
    a.play("Blink");
    frames(1);  // 0.05 s
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_EQ(listener.finished, 0);
    frames(2);  // 0.15 s: past the event and the step
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(listener.lastArg, 7);
    frames(4);  // 0.35 s: the second loop's event too
    EXPECT_EQ(listener.finished, 2);
}

TEST_F(AnimationTest, UnknownNamesAreLoggedOnceAndChangeNothing) {
    LogCapture log;
    Animator& a = make();
    frames(1);
    // The same wrong names are used three times, and Combo by two different calls, yet each name
    // may appear in the log only once.
    for (int i = 0; i < 3; ++i) {
        a.setBool("Combo", true);
        a.setTrigger("Combo");
        a.play("Nowhere");
    }
    EXPECT_FALSE(a.getBool("Combo"));
    EXPECT_TRUE(a.isInState("Idle"));
    EXPECT_EQ(log.count("unknown parameter 'Combo'"), 1);
    EXPECT_EQ(log.count("unknown state 'Nowhere'"), 1);

    // An animator without a controller must still take calls and frames. Its state stays empty,
    // and three frames log the missing controller once.
    Animator& lost = make("NoSuchController");
    lost.setBool("Hit", true);
    lost.setOverrides("NoSkin");
    frames(3);
    EXPECT_EQ(lost.currentState(), "");
    EXPECT_EQ(log.count("unknown controller 'NoSuchController'"), 1);
}

TEST_F(AnimationTest, ScaledAnimatorsStopWithTimeAndUnscaledOnesDoNot) {
    Animator& scaled = make();
    Animator& unscaled = make();
    unscaled.unscaledTime = true;
    frames(1);
    scaled.play("Flash");
    unscaled.play("Flash");
    // The frames still run at scale 0, but scaled time stands still. The unscaled animator moves
    // on by 4 x 0.05 s, which is 0.4 of the half-second Flash.
    world.setTimeScale(0);
    frames(4);
    EXPECT_FLOAT_EQ(scaled.normalizedTime(), 0);
    EXPECT_NEAR(unscaled.normalizedTime(), 0.4f, 1e-4f);
}

TEST_F(AnimationTest, SwitchedOffAndOnAnAnimatorStartsOver) {
    Animator& a = make();
    a.setBool("Hit", true);
    frames(2);
    EXPECT_TRUE(a.isInState("Flash"));
    // No frame runs between off and on, so the reset has to come from the switching itself. Hit
    // must be cleared along with the state, or the next frame would lead straight back to Flash.
    a.object().setActive(false);
    a.object().setActive(true);
    EXPECT_TRUE(a.isInState("Idle"));
    EXPECT_FALSE(a.getBool("Hit"));
}

TEST_F(AnimationTest, BadFilesNameTheFileAndThePath) {
    struct Case {
        const char* text;
        // The start of the message or all of it: the file, the path to the bad value, and the
        // reason.
        const char* expected;
    };
    const Case cases[] = {
        {R"({"clips": {"A": {"length": 0}}})", "a.json: /clips/A/length: must be above 0"},
        {R"({"clips": {"A": {"tracks": [{"property": "colour", "keys": [[0, 1]]}]}}})",
         "a.json: /clips/A/tracks/0/property: unknown property 'colour'"},
        {R"({"clips": {"A": {"tracks": [{"property": "scale", "keys": [[0.5, 1], [0.1, 2]]}]}}})",
         "a.json: /clips/A/tracks/0/keys/1/0: key times must"},
        {R"({"clips": {"A": {"tracks": [{"property": "active", "keys": [[0, 1]]}]}}})",
         "a.json: /clips/A/tracks/0/keys/0/1: expected true or false for active"},
        {R"({"controllers": {"C": {"states": [{"name": "S", "clip": "Missing"}]}}})",
         "a.json: /controllers/C/states/0/clip: no clip 'Missing'"},
        {R"({"controllers": {"C": {"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "T"}]}}})",
         "a.json: /controllers/C/transitions/0/to: no state 'T'"},
        {R"({"controllers": {"C": {"parameters": {"N": "float"}, "states": [{"name": "S"}],
            "transitions": [{"from": "S", "to": "S", "when": ["N"]}]}}})",
         "a.json: /controllers/C/transitions/0/when/0: 'N' is a number"},
        {R"({"controllers": {"C": {"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S", "when": ["X >"]}]}}})",
         "a.json: /controllers/C/transitions/0/when/0: expected a number after '>'"},
        {R"({"overrides": {"O": {"clips": {"Idle": "Nope"}}}})", "a.json: /overrides/O/clips/Idle: no clip 'Nope'"},
        {R"({"clip": {}})", "a.json: /clip: unknown field 'clip'"},
        {"{ nope", "a.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        // A new library for each text, so that nothing defined by one case can satisfy a name in
        // another.
        AnimationLibrary l;
        l.setFallback(lib);  // "Idle" exists there
        std::vector<std::string> errs;
        // Some mistakes stop the loading and others, such as a missing clip, may show only once
        // names are resolved. Either way the expected message must be the first one.
        if (l.loadText("a.json", c.text, errs)) l.validate(errs);
        ASSERT_FALSE(errs.empty()) << c.text;
        EXPECT_NE(errs[0].find(c.expected), std::string::npos) << errs[0];
    }
}

TEST_F(AnimationTest, TheShippedAnimationsLoad) {
    AnimationLibrary l;
    std::vector<std::string> errors;
    // The path is built from the source directory, so the test does not depend on where it is
    // started.
    EXPECT_TRUE(l.loadDirectory(std::string(VORSILT_SOURCE_DIR) + "/content/animations", errors))
        << (errors.empty() ? "" : errors.front());
    // Looks one controller up by name, since a load without errors does not show by itself that
    // anything arrived.
    EXPECT_NE(l.controller("Projectile"), nullptr);
}
