// Objects, components, the frame and routines.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// Points at the running test's event list and is null between tests. Components report through it
// because they have no link to the fixture.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// The label is read when a callback runs, not when the component is made. A test that sets it
// after addComponent on an active object still sees "r" for create and enable.
struct Recorder : Component {
    std::string label = "r";
    void onCreate() override { trace(label + ":create"); }
    void onEnable() override { trace(label + ":enable"); }
    void onStart() override { trace(label + ":start"); }
    void onFrame() override { trace(label + ":frame"); }
    void onDisable() override { trace(label + ":disable"); }
    void onDestroy() override { trace(label + ":destroy"); }
};

// Counts both kinds of callback separately, because frames follow real calls to frame() while
// physics steps follow scaled time.
struct Counter : Component {
    int frames = 0, steps = 0;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }
};

struct Linked : Component {
    Handle<Object> target;
    Handle<Counter> counter;
    int value = 3;
    int reached = 0;
    // Names the fields that a clone must carry over. The count in reached is not among them.
    static void reflect(Reflect<Linked>& r) {
        r.field("target", &Linked::target).field("counter", &Linked::counter).field("value", &Linked::value);
    }
    void onFrame() override {
        // The throw leaves onFrame before the next line, so reached counts only the frames in
        // which the target was still there.
        target->name;  // throws when the target is gone
        ++reached;
    }
};

// Notes the real time at two points: when the wait is over, and one frame later. The settings are
// read once the routine starts, so a test has to change them before the first frame.
struct Waiter : Component {
    std::vector<double> resumed;
    bool realtime = false;
    double seconds = 1.0;
    Routine run() {
        co_await (realtime ? waitRealtime(seconds) : wait(seconds));
        resumed.push_back(time().realtimeSinceStartup);
        co_await nextFrame();
        resumed.push_back(time().realtimeSinceStartup);
    }
    void onStart() override { startRoutine(run()); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        g_trace = &events;
    }
    // Runs before the members are destroyed. Callbacks sent while the world is torn down are
    // therefore dropped, and no pointer to a dead list is left for later tests.
    void TearDown() override { g_trace = nullptr; }
    std::vector<std::string> events;
    World world;
};

}  // namespace

VORSILT_REGISTER(Linked);

TEST_F(SceneTest, LifecycleRunsInOrderAndStartComesBeforeTheFirstFrame) {
    Object& o = world.createObject("A");
    auto& a = o.addComponent<Recorder>();
    a.label = "a";  // set after creation: the first callbacks carry the default label
    auto& b = o.addComponent<Recorder>();
    b.label = "b";
    EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable", "r:create", "r:enable"}));
    events.clear();
    world.frame(1.0 / 60);
    world.frame(1.0 / 60);
    // Both starts come before either frame callback, and the second frame brings no further start.
    EXPECT_EQ(events, (std::vector<std::string>{"a:start", "b:start", "a:frame", "b:frame", "a:frame", "b:frame"}));
    events.clear();
    world.destroy(o);
    // destroy marks the object at once, but its callbacks wait for the next frame. The object can
    // still be read here and must not be touched after that frame.
    EXPECT_TRUE(o.isDestroyed());
    world.frame(1.0 / 60);
    // Each component is disabled and destroyed before the next one has its turn. No frame callback
    // appears, so a destroyed object does not get a last onFrame.
    EXPECT_EQ(events, (std::vector<std::string>{"a:disable", "a:destroy", "b:disable", "b:destroy"}));
}

TEST_F(SceneTest, InactiveObjectsGetNothingUntilSwitchedOn) {
    Object& parent = world.createObject("P");
    Object& child = world.createObject("C", &parent);
    parent.setActive(false);
    // The child itself is switched on, but its parent is not, so even onCreate is held back. It
    // arrives together with enable once the parent is shown.
    auto& r = child.addComponent<Recorder>();
    world.frame(1.0 / 60);
    EXPECT_TRUE(events.empty());
    parent.setActive(true);
    world.frame(1.0 / 60);
    EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:frame"}));
    events.clear();
    r.setEnabled(false);
    world.frame(1.0 / 60);
    // Disabling one component brings a single disable and no more frames, while its object stays
    // active.
    EXPECT_EQ(events, (std::vector<std::string>{"r:disable"}));
}

TEST_F(SceneTest, ASubtreeSwitchedOnOrOffIsWhollySoBeforeAnyComponentHears) {
    // A panel's component counting its shown children when the panel opens must see them
    // shown; one counting when it closes must see them hidden.
    struct Counting : Component {
        std::vector<int>* seen = nullptr;
        // Asks for activity in the hierarchy, so a child counts only when it and its parents are
        // all switched on.
        int count() const {
            int n = 0;
            for (int i = 0; i < object().childCount(); ++i) n += object().child(i)->activeInHierarchy() ? 1 : 0;
            return n;
        }
        void onEnable() override { seen->push_back(count()); }
        void onDisable() override { seen->push_back(count()); }
    };
    std::vector<int> seen;
    Object& panel = world.createObject("Panel");
    panel.setActive(false);
    // Added while the panel is off, so onEnable has not run yet when seen is set. On an active
    // panel the callback would use a null pointer.
    panel.addComponent<Counting>().seen = &seen;
    world.createObject("A", &panel);
    world.createObject("B", &panel).setActive(false);
    world.createObject("C", &panel);
    panel.setActive(true);
    panel.setActive(false);
    // On opening, A and C are shown while B keeps its own switch off, which makes 2. On closing,
    // the hidden panel hides all three, which makes 0.
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));

    // A child switched back off by its parent's callback before it heard anything hears nothing.
    struct HideFirst : Component {
        void onEnable() override { object().child(0)->setActive(false); }
    };
    Object& box = world.createObject("Box");
    box.setActive(false);
    box.addComponent<HideFirst>();
    Object& inner = world.createObject("Inner", &box);
    inner.addComponent<Recorder>().label = "inner";
    // Both objects turn active first, then the box's callback switches the inner one off again
    // before its recorder has been told. Neither this call nor the next frame may send it an
    // enable.
    box.setActive(true);
    world.frame(1.0 / 60);
    EXPECT_TRUE(std::find(events.begin(), events.end(), "inner:enable") == events.end());
    EXPECT_FALSE(inner.activeInHierarchy());
}

TEST_F(SceneTest, PhysicsStepsFollowTheTimeScale) {
    struct Case {
        float scale;
        long long steps;  // over 60 frames of 1/60 s
    };
    // The figures come from 50 physics steps per second of scaled time. One second of frames at
    // scale 0.7 gives 35 steps and at 1.2 gives 60.
    for (Case c : {Case{0.f, 0}, Case{0.7f, 35}, Case{1.f, 50}, Case{1.2f, 60}}) {
        World w;
        auto& counter = w.createObject("C").addComponent<Counter>();
        w.setTimeScale(c.scale);
        w.frames(60, 1.0 / 60);
        EXPECT_EQ(counter.steps, c.steps) << "time scale " << c.scale;
        // Frame callbacks do not depend on the time scale. Even at scale 0, with no physics step
        // at all, there are 60.
        EXPECT_EQ(counter.frames, 60);
        EXPECT_NEAR(w.time().time, c.scale * 1.0, 1e-4);
        EXPECT_NEAR(w.time().realtimeSinceStartup, 1.0, 1e-9);
    }
}

TEST_F(SceneTest, ALiveClocksStallAdvancesOneStepAndOtherLongFramesAreCapped) {
    struct Case {
        bool live;
        double frame;
        float advanced;   // unscaled seconds the frame counts
        long long steps;  // physics steps it runs
    } cases[] = {
        {false, 0.05, 0.05f, 2},  {false, 0.5, Time::kMaxFrameTime, 16},
        {true, 0.05, 0.05f, 2},   {true, 0.1, 0.1f, 5},
        {true, 0.15, Time::kPhysicsStep, 1}, {true, 0.5, Time::kPhysicsStep, 1}, {true, 30, Time::kPhysicsStep, 1},
    };
    for (const Case& c : cases) {
        World w;
        w.setLiveClock(c.live);
        w.frame(0);
        const long long before = w.time().physicsStepCount;
        w.frame(c.frame);
        EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, c.advanced) << c.live << " " << c.frame;
        EXPECT_EQ(w.time().physicsStepCount - before, c.steps) << c.live << " " << c.frame;
    }
    // A device slow all the time (a page drawn in software at 5 frames a second) is no
    // stall: after its first few frames it plays at its own pace, not a tenth of it, and a
    // real stall among such frames still counts as one step.
    World slow;
    slow.setLiveClock(true);
    slow.frame(0);
    for (int i = 0; i < 10; ++i) slow.frame(0.2);
    EXPECT_FLOAT_EQ(slow.time().unscaledDeltaTime, 0.2f);
    slow.frame(2.0);
    EXPECT_FLOAT_EQ(slow.time().unscaledDeltaTime, Time::kPhysicsStep);
}

TEST_F(SceneTest, RoutinesWaitInScaledOrRealTime) {
    World w;
    auto& scaled = w.createObject("S").addComponent<Waiter>();
    auto& real = w.createObject("R").addComponent<Waiter>();
    real.realtime = true;
    w.setTimeScale(0);
    // Two seconds of real time with scaled time at a standstill. The real wait of one second ends
    // within them, and the scaled one makes no progress.
    w.frames(120, 1.0 / 60);
    EXPECT_TRUE(scaled.resumed.empty());  // scaled time stands still
    ASSERT_EQ(real.resumed.size(), 2u);
    // A routine can resume only on a frame, so the wait may run over by up to one frame.
    EXPECT_NEAR(real.resumed[0], 1.0, 1.0 / 60 + 1e-9);
    EXPECT_NEAR(real.resumed[1] - real.resumed[0], 1.0 / 60, 1e-9);
    w.setTimeScale(1);
    // 60 frames make up the one second wait, and the 61st serves the nextFrame after it.
    w.frames(61, 1.0 / 60);
    EXPECT_EQ(scaled.resumed.size(), 2u);
}

TEST_F(SceneTest, RoutinesDieWithTheirObject) {
    World w;
    Object& o = w.createObject("O");
    auto& waiter = o.addComponent<Waiter>();
    w.frame(1.0 / 60);
    EXPECT_EQ(w.routineCount(), 1u);
    (void)waiter;
    w.destroy(o);
    // Runs 1.67 s, well past the one second wait. A routine that outlived its object would resume
    // in this time on a destroyed component.
    w.frames(100, 1.0 / 60);
    EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(SceneTest, InstantiateCopiesSettingsNamesCloneAndRemapsInnerReferences) {
    Object& tmpl = world.createTemplate("Bullet");
    Object& inner = world.createObject("inner", &tmpl);
    auto& counter = inner.addComponent<Counter>();
    auto& link = tmpl.addComponent<Linked>();
    // This reference points inside the template, so each copy must get its own inner object in its
    // place. The one set on link2 leads outside the template and must stay as it is.
    link.target = &inner;
    link.counter = &counter;
    link.value = 42;
    Object& outside = world.createObject("Outside");
    auto& link2 = inner.addComponent<Linked>();
    link2.target = &outside;

    Object& copy = world.instantiate(tmpl, Vec3{1, 2, 0});
    EXPECT_EQ(copy.name, "Bullet(Clone)");
    EXPECT_EQ(copy.position(), (Vec3{1, 2, 0}));
    auto* cl = copy.getComponent<Linked>();
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->value, 42);
    Object* copiedInner = copy.findChild("inner");
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_EQ(cl->target.get(), copiedInner);
    EXPECT_EQ(cl->counter.get(), copiedInner->getComponent<Counter>());
    EXPECT_EQ(copiedInner->getComponent<Linked>()->target.get(), &outside);  // outside stays
    // getComponent looks at the object itself and not at its children. The template's counter sits
    // on the inner object, so it is not found from here.
    EXPECT_EQ(tmpl.getComponent<Counter>(), nullptr);
    world.frame(1.0 / 60);
    EXPECT_EQ(counter.frames, 0);  // templates never run
    EXPECT_EQ(copiedInner->getComponent<Counter>()->frames, 1);
}

TEST_F(SceneTest, DelayedDestroyHappensAfterScaledTime) {
    Object& o = world.createObject("O");
    // The handle turns false once the object is gone. The reference o can't be used for that
    // question, because it would refer to a destroyed object.
    Handle<Object> h(&o);
    world.destroy(o, 0.5);
    world.setTimeScale(0.5);
    // Half a second at half speed takes 60 frames of 1/60 s. After 59 frames only about 0.492 s
    // have passed, and the two extra frames below bring it to about 0.508 s.
    world.frames(59, 1.0 / 60);
    EXPECT_TRUE(h);
    world.frames(2, 1.0 / 60);
    EXPECT_FALSE(h);
}

TEST_F(SceneTest, MissingReferenceIsLoggedOnceAndSkipsTheRestOfTheCallback) {
    LogCapture log;
    Object& target = world.createObject("T");
    Object& o = world.createObject("Holder");
    auto& link = o.addComponent<Linked>();
    link.target = &target;
    world.frame(1.0 / 60);
    EXPECT_EQ(link.reached, 1);
    world.destroy(target);
    // Frame callbacks run before the pending destroy is carried out, so the first of these frames
    // still reaches the target. The other four throw, and together they leave one line in the log.
    world.frames(5, 1.0 / 60);
    EXPECT_EQ(link.reached, 2);  // the frame the target was destroyed still saw it
    EXPECT_EQ(log.count("Missing reference in Linked.onFrame on 'Holder'"), 1);
}

TEST_F(SceneTest, FindsByTagNameAndChildPath) {
    Object& a = world.createObject("Ship");
    a.setTag("Player");
    Object& b = world.createObject("Gun", &a);
    world.createObject("Barrel", &b);
    Object& hidden = world.createObject("Hidden");
    hidden.setTag("Player");
    // Carries the same tag as the ship but is switched off, so neither the single search nor the
    // search for all may return it.
    hidden.setActive(false);
    EXPECT_EQ(world.findWithTag("Player"), &a);
    EXPECT_EQ(world.find("Gun"), &b);
    // A slash leads from child to child, starting below the object that is asked.
    EXPECT_EQ(a.findChild("Gun/Barrel")->name, "Barrel");
    EXPECT_EQ(a.findChild("Nope"), nullptr);
    std::vector<Object*> all;
    world.findAllWithTag("Player", all);
    EXPECT_EQ(all.size(), 1u);
    // Retagging and destroying keep the searches right.
    Object& copy = world.instantiate(a);
    a.setTag("Ship");
    // The clone took over the tag that the original had at that moment, so it is now the one
    // active object tagged "Player".
    EXPECT_EQ(world.findWithTag("Player"), &copy);
    EXPECT_EQ(world.findWithTag("Ship"), &a);
    world.destroy(copy);
    world.frame(1.0 / 60);
    // The hidden object still has the tag. Null here shows again that inactive objects are passed
    // over.
    EXPECT_EQ(world.findWithTag("Player"), nullptr);
}

TEST_F(SceneTest, SceneChangeDestroysTheOldSceneAndKeepsSharedState) {
    // Stands for data kept outside the world. It has to survive the scene change that destroys the
    // objects.
    static int shared = 0;
    world.registerScene("one", [](World& w) { w.createObject("first").addComponent<Recorder>().label = "one"; });
    world.registerScene("two", [](World& w) { w.createObject("second"); });
    world.loadScene("one");
    world.frame(1.0 / 60);
    shared = 5;
    EXPECT_NE(world.find("first"), nullptr);
    events.clear();
    world.loadSceneAsync("two");
    world.frame(1.0 / 60);
    // The old scene stays whole during the first frame after the request, so code in that frame
    // can still use its objects.
    EXPECT_NE(world.find("first"), nullptr);  // a background load lands a frame later
    world.frame(1.0 / 60);
    EXPECT_EQ(world.find("first"), nullptr);
    EXPECT_NE(world.find("second"), nullptr);
    EXPECT_EQ(world.scene().name(), "two");
    EXPECT_NE(std::find(events.begin(), events.end(), "one:destroy"), events.end());
    EXPECT_EQ(shared, 5);
    // The clock of the new scene starts at the frame in which it lands, and no time has been added
    // to it yet.
    EXPECT_NEAR(world.time().timeSinceLevelLoad, 0.0, 1e-9);
}

namespace {
struct Late : Component {
    void onStart() override { trace("late:start"); }
    void onFrame() override { trace("late:frame"); }
};
struct Early : Component {
    void onStart() override { trace("early:start"); }
    void onFrame() override { trace("early:frame"); }
};
}  // namespace
// Static initialisers run before main, so both orders are known before a test creates a component.
// A lower number goes first, and Recorder, which has no number here, is expected between -50 and
// 50.
static const int lateRegistered = registerComponentType<Late>("Late", 50);
static const int earlyRegistered = registerComponentType<Early>("Early", -50);

TEST_F(SceneTest, ExecutionOrderBeatsCreationOrder) {
    world.createObject("a").addComponent<Late>();
    world.createObject("b").addComponent<Recorder>();
    world.createObject("c").addComponent<Early>();
    // Drops the recorder's create and enable events, which were sent while the objects were being
    // set up.
    events.clear();
    world.frame(1.0 / 60);
    // The objects were made in the order late, recorder, early. The registered order must turn
    // that around for the starts and again for the frames.
    EXPECT_EQ(events, (std::vector<std::string>{"early:start", "r:start", "late:start", "early:frame", "r:frame",
                                                "late:frame"}));
}

namespace {
// Takes another object with it when it goes, as a gun removes its last laser.
struct TakesAlong : Component {
    Handle<Object> other;
    void onDestroy() override {
        // The handle gives null when the other object has already gone, so it is not destroyed a
        // second time.
        if (Object* o = other.get()) world().destroy(*o);
    }
};
}  // namespace

TEST_F(SceneTest, DestroyFromOnDestroyTearsTheOtherDownBeforeFreeingIt) {
    Object& gun = world.createObject("Gun");
    Object& laser = world.createObject("Laser");
    auto& r = laser.addComponent<Recorder>();
    r.label = "laser";
    gun.addComponent<TakesAlong>().other = &laser;
    Handle<Object> laserHandle(&laser);
    events.clear();
    world.destroy(gun);
    // The gun is torn down in this frame, and its callback asks for the laser to go while that is
    // happening. The laser must get its own disable and destroy within the same frame.
    world.frame(1.0 / 60);
    EXPECT_FALSE(laserHandle);
    ASSERT_GE(events.size(), 2u);
    // The laser may have started and run a frame first, so only the last two events are compared.
    EXPECT_EQ(events[events.size() - 2], "laser:disable");
    EXPECT_EQ(events.back(), "laser:destroy");
}

// A gun takes its laser along; the laser has a child of its own. However the destroys of
// one frame meet (a child with the parent it is taken along with, a child with its parent
// in either order), every object's callbacks run once and nothing is left pointing at a
// freed child: the parent that goes in a later round of the same pass must not find its
// child already freed but still listed.
TEST_F(SceneTest, AnObjectDestroyedInThePassOfItsParentGoesOnceAndCleanly) {
    struct Case {
        const char* name;
        std::vector<const char*> destroyed;  // in this order, in one frame
    };
    const Case cases[] = {
        {"the child, then the gun that takes its parent along", {"Glow", "Gun"}},
        {"the gun that takes the parent along, then the child", {"Gun", "Glow"}},
        {"the child, then its parent", {"Glow", "Laser"}},
        {"the parent, then its child", {"Laser", "Glow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Object& gun = w.createObject("Gun");
        Object& laser = w.createObject("Laser");
        Object& glow = w.createObject("Glow", &laser);
        laser.addComponent<Recorder>().label = "laser";
        glow.addComponent<Recorder>().label = "glow";
        gun.addComponent<TakesAlong>().other = &laser;
        const Handle<Object> laserHandle(&laser), glowHandle(&glow);
        w.frame(1.0 / 60);
        events.clear();
        for (const std::string name : c.destroyed) w.destroy(name == "Gun" ? gun : name == "Laser" ? laser : glow);
        w.frame(1.0 / 60);
        for (const char* callback : {"glow:disable", "glow:destroy", "laser:disable", "laser:destroy"})
            EXPECT_EQ(std::count(events.begin(), events.end(), callback), 1) << callback;
        EXPECT_FALSE(laserHandle);
        EXPECT_FALSE(glowHandle);
        w.frame(1.0 / 60);
    }
}

namespace {
struct Shape : Component {};
struct Round : Shape {};
struct Ring final : Round {};
struct Label : Component {};
}  // namespace

// A component is found by its own type or any it derives from, first in the object's
// order, and the answer is the same every time it is asked (it is remembered per type).
TEST_F(SceneTest, ComponentsAreFoundByTheirTypeOrAnyTheyDeriveFrom) {
    Object& a = world.createObject("A");
    Label& label = a.addComponent<Label>();
    Ring& ring = a.addComponent<Ring>();
    Shape& shape = a.addComponent<Shape>();
    Object& b = world.createObject("B");
    Round& round = b.addComponent<Round>();
    for (int asked = 0; asked < 2; ++asked) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(a.getComponent<Shape>(), &ring);  // the first that is a Shape
        EXPECT_EQ(a.getComponent<Round>(), &ring);
        EXPECT_EQ(a.getComponent<Ring>(), &ring);
        EXPECT_EQ(a.getComponent<Label>(), &label);
        EXPECT_EQ(b.getComponent<Shape>(), &round);
        EXPECT_EQ(b.getComponent<Ring>(), nullptr);
        EXPECT_EQ(b.getComponent<Label>(), nullptr);
        std::vector<Shape*> shapes;
        a.getComponents(shapes);
        EXPECT_EQ(shapes, (std::vector<Shape*>{&ring, &shape}));
        std::vector<Component*> all;
        a.getComponents(all);
        EXPECT_EQ(all.size(), 3u);
    }
    world.destroy(ring);
    EXPECT_EQ(a.getComponent<Shape>(), &shape);  // one on its way out is not found
    EXPECT_EQ(a.getComponent<Round>(), nullptr);
}
