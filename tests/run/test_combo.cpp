// The combo border, the Void Rush manager (armed, countdown, rush, expiry, switch-off)
// and the rush displays.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "progression/background_manager.h"
#include "run/combo_manager.h"
#include "run/display_countdown.h"
#include "run/display_void_rushes.h"
#include "run/keys.h"
#include "run/shake_behavior.h"
#include "run/side_border.h"
#include "run/stats.h"
#include "run/tags.h"
#include "run/time_manager.h"
#include "run/void_rushes_enabled.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;
const Color kRed{1, 0, 0, 1};

// Triggers stay set until a transition uses them, and these controllers have none, so a
// fired trigger reads as true.
void addController(World& w, const std::string& name, const std::vector<std::string>& bools,
                   const std::vector<std::string>& triggers) {
    AnimatorController c;
    c.name = name;
    c.states.push_back({"Idle", "", 1});
    for (const auto& b : bools) c.parameters.push_back({b, ParamKind::Bool, 0});
    for (const auto& t : triggers) c.parameters.push_back({t, ParamKind::Trigger, 0});
    animationLibrary(w).addController(c);
}

Animator& addAnimator(Object& o, const std::string& controller) {
    auto& a = o.addComponent<Animator>();
    a.controller = controller;
    return a;
}

// A rush passes through four stages here: a report past 120 switches the manager on, a combo past
// 131 starts the countdown, the end of the countdown sets comboBegan, and the combo falling to 0
// opens the expiry, which ends with the manager switched off. Much of what the tests read is
// static state that outlives a World, so SetUp resets it before building anything.
class ComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        addController(world, "border", {"Combo"}, {"Warn"});
        addController(world, "count", {"Count"}, {});
        addController(world, "score", {"countdownStarted"}, {});
        addController(world, "rushes", {}, {"Rush", "finishedRush"});
        AudioClip clip;
        clip.name = "voidrush";
        clip.samples.assign(4800, 0.1f);
        world.system<AudioSystem>()->library()["voidrush"] = std::make_shared<const AudioClip>(clip);

        world.beginBuild();
        world.createObject("TimeManager").addComponent<TimeManager>();
        Object& border = world.createObject("SideBorder");
        sprite = &border.addComponent<SpriteRenderer>();
        borderAnim = &addAnimator(border, "border");
        border.addComponent<SideBorder>().animatorPublic = borderAnim;

        Object& count = world.createObject("Countdown");
        countAnim = &addAnimator(count, "count");
        countText = &count.addComponent<Text>();
        count.addComponent<DisplayCountdown>();

        Object& score = world.createObject("ScoreUI");
        scoreAnim = &addAnimator(score, "score");

        Object& rushes = world.createObject("Rushes");
        rushesText = &rushes.addComponent<Text>();
        rushesAnim = &addAnimator(rushes, "rushes");
        rushes.addComponent<DisplayVoidRushes>();

        particles = &world.createObject("RushParticles");
        particles->setActive(false);

        Object& gm = world.createObject(names::GameManager);
        rushSound = &gm.addComponent<AudioSource>();
        rushSound->clip = "voidrush";
        manager = &gm.addComponent<ComboManager>();
        manager->countdownText = &count;
        manager->ScoreUIElements = {&score};
        manager->RushParticles = particles;
        manager->Source = rushSound;
        // The length grows by this much with each rush, on top of one fixed second: 2 + 1 = 3 s
        // for the first and 4 + 1 = 5 s for the second.
        manager->rushTime = 2;
        manager->setEnabled(false);
        world.endBuild();
        world.frame(kFrame);
        BackgroundManager::BGColor = Color::white();
    }

    // Kills feed the combo and every hit reports to the border.
    void hitAt(int combo, Color c = kRed) {
        // The combo goes in first because the report reads it: hitAt(121) arms the manager within
        // the call, without a frame being run.
        SideBorder::comboValue = combo;
        SideBorder::AdjustSideBorderColor(c);
    }

    // Frames until `done` holds (at most `limit`); false if it never did.
    template <class F>
    bool runUntil(F done, int limit = 60 * 60) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // default limit of 3600 frames is one minute at kFrame.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.frame(kFrame);
        }
        return done();
    }

    struct RushRecord {
        float speed = 0;         // shared time scale set at the rush's start
        double rushSeconds = 0;  // scaled time from the rush's start to its expiry
        // The shared time scale for each frame of the expiry, read before that frame runs.
        std::vector<float> expiryScales;
        std::string text;
    };

    // Arms the manager, counts down and runs one rush to its switch-off.
    RushRecord runOneRush() {
        RushRecord r;
        // Remembers the queue length so that text left by an earlier rush is not taken for this
        // one's.
        size_t queued = Stats::textQueue.size();
        // Two reports are needed: 121 switches the manager on, which also clears a comboBegan
        // still set from before, and 132 is past the 131 that the countdown waits for. With a
        // stale comboBegan the wait below would end at once.
        hitAt(121);
        hitAt(132);
        EXPECT_TRUE(runUntil([] { return ComboManager::comboBegan; }));
        r.speed = TimeManager::timeScale;
        if (Stats::textQueue.size() > queued) r.text = Stats::textQueue.back().text;
        // The combo falling to 0 marks the end of the rush proper. Time is added after each frame,
        // so the frame that zeroes the combo counts too.
        while (SideBorder::comboValue != 0 && manager->enabled()) {
            world.frame(kFrame);
            r.rushSeconds += world.time().deltaTime;
        }
        while (manager->enabled()) {
            r.expiryScales.push_back(TimeManager::timeScale);
            world.frame(kFrame);
        }
        return r;
    }

    World world;
    SpriteRenderer* sprite = nullptr;
    Animator* borderAnim = nullptr;
    Animator* countAnim = nullptr;
    Animator* scoreAnim = nullptr;
    Animator* rushesAnim = nullptr;
    Text* countText = nullptr;
    Text* rushesText = nullptr;
    Object* particles = nullptr;
    AudioSource* rushSound = nullptr;
    ComboManager* manager = nullptr;
};

}  // namespace

TEST_F(ComboTest, ManagerArmsPast120AndCountsDownOnlyPast131) {
    hitAt(120);
    EXPECT_FALSE(manager->enabled());
    hitAt(121);
    ASSERT_TRUE(manager->enabled());
    EXPECT_EQ(manager->comboSideBorderAnimPointsLength, 121);
    EXPECT_EQ(world.store().getInt(keys::voidrushesenabled), 1);
    hitAt(125);  // a report while on is no second switch-on
    EXPECT_EQ(world.store().getInt(keys::voidrushesenabled), 1);
    EXPECT_TRUE(borderAnim->getBool("Warn"));

    // Written directly, without a report, so the countdown has to come from the manager checking
    // the combo in its own frames. Ten frames at 131 show that the limit itself is not enough.
    SideBorder::comboValue = 131;
    world.frames(10, kFrame);
    EXPECT_FALSE(ComboManager::countdownSet);
    EXPECT_FALSE(countAnim->getBool("Count"));

    SideBorder::comboValue = 132;
    world.frame(kFrame);
    EXPECT_TRUE(ComboManager::countdownSet);
    // The countdown starts at 3, and the frame that starts it already takes off one step, leaving
    // about 2.983.
    EXPECT_NEAR(ComboManager::countdown, 3 - kFrame, 1e-4);
    EXPECT_TRUE(countAnim->getBool("Count"));
    EXPECT_TRUE(scoreAnim->getBool("countdownStarted"));
}

TEST_F(ComboTest, CountdownShowsThreeTwoOneThenStartsTheRush) {
    hitAt(121);
    hitAt(132);
    std::vector<std::string> shown;
    double countdownStart = -1;
    ASSERT_TRUE(runUntil([&] {
        // The condition is looked at once per frame, so the start is known only to the frame; the
        // tolerance of 1.5 frames below allows for that.
        if (ComboManager::countdownSet && countdownStart < 0) countdownStart = world.time().time;
        if (!countText->text.empty() && (shown.empty() || shown.back() != countText->text)) shown.push_back(countText->text);
        return ComboManager::comboBegan;
    }));
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_NEAR(world.time().time - countdownStart, 3.0, 1.5 * kFrame);
    EXPECT_FALSE(ComboManager::countdownSet);
    EXPECT_FALSE(countAnim->getBool("Count"));
    EXPECT_FALSE(scoreAnim->getBool("countdownStarted"));
    world.frames(30, kFrame);
    EXPECT_EQ(countText->text, "1");  // frozen once the rush runs
}

TEST_F(ComboTest, RushStartsWithItsEffects) {
    hitAt(121);
    hitAt(132);
    ASSERT_TRUE(runUntil([] { return ComboManager::comboBegan; }));
    EXPECT_TRUE(particles->activeSelf());
    EXPECT_TRUE(rushSound->isPlaying());
    EXPECT_TRUE(borderAnim->getBool("Combo"));
    EXPECT_GT(ShakeBehavior::shakeDuration, 0);
    EXPECT_EQ(ComboManager::rushesEnabledGame, 1);
    // At 1.275 times speed, 60 frames are about 1.3 s of the 3 s rush: time enough for the
    // background to darken, too short for the expiry to begin.
    world.frames(60, kFrame);
    EXPECT_LT(BackgroundManager::BGColor.r, 0.01f);  // darkened
    EXPECT_EQ(SideBorder::enemyHitColor, Color::white());
    EXPECT_TRUE(rushesAnim->getBool("Rush"));
    EXPECT_FALSE(rushesAnim->getBool("finishedRush"));
}

// Rush n runs at 1.2 + 0.075 n, lasts 2 n + 1 seconds with this fixture's rushTime and pays 100 n
// points. The second therefore runs at 1.35 for 5 s and adds 200 to the first one's 100. Both
// share one world, so the counts carry over.
TEST_F(ComboTest, SuccessiveRushesRunFasterLongerAndPayMore) {
    RushRecord first = runOneRush();
    EXPECT_FLOAT_EQ(first.speed, 1.275f);
    EXPECT_EQ(first.text, "Void Rush\n1");
    EXPECT_EQ(Stats::score, 100);
    EXPECT_EQ(Stats::voidRushesComplete, 1);
    // runOneRush returns as soon as the manager is off; the display gets one more frame to take up
    // the new total.
    world.frame(kFrame);
    EXPECT_EQ(rushesText->text, "1");
    EXPECT_TRUE(rushesAnim->getBool("finishedRush"));

    RushRecord second = runOneRush();
    EXPECT_FLOAT_EQ(second.speed, 1.35f);
    EXPECT_EQ(second.text, "Void Rush\n2");
    EXPECT_EQ(Stats::score, 300);
    EXPECT_NEAR(first.rushSeconds, 2 + 1, 0.05);
    EXPECT_NEAR(second.rushSeconds - first.rushSeconds, 2.0, 0.05);
    EXPECT_EQ(world.store().getInt(keys::voidrushescompleted), 2);
    EXPECT_EQ(world.store().getInt(keys::voidrushesenabled), 2);
}

TEST_F(ComboTest, RushSpeedIsCappedAt2Point2) {
    // The next rush raises this to 13, giving 1.2 + 0.075 x 13 = 2.175. The 14th would come to
    // 2.25 and is held at 2.2.
    ComboManager::rushesEnabledGame = 12;  // the 13th rush is still below the cap
    EXPECT_NEAR(runOneRush().speed, 2.175f, 1e-5);
    EXPECT_FLOAT_EQ(runOneRush().speed, 2.2f);
    EXPECT_FLOAT_EQ(runOneRush().speed, 2.2f);
}

TEST_F(ComboTest, ExpiryRampsTowardOnePointThreeThenSwitchesOff) {
    RushRecord r = runOneRush();
    // [0] is still the rush speed: the ramp's first step lands at the end of that frame.
    ASSERT_GT(r.expiryScales.size(), 30u);
    EXPECT_FLOAT_EQ(r.expiryScales[0], 1.275f);
    // The expiry first drops the scale to normal speed and climbs from there, which is why the
    // rising check starts at element 2.
    EXPECT_FLOAT_EQ(r.expiryScales[1], 1.0f);
    for (size_t i = 2; i < r.expiryScales.size(); ++i) EXPECT_GT(r.expiryScales[i], r.expiryScales[i - 1]);
    EXPECT_LT(r.expiryScales.back(), 1.3f);
    EXPECT_GT(r.expiryScales.back(), 1.28f);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 1.0f);
    EXPECT_EQ(SideBorder::comboValue, 0);
    EXPECT_FALSE(particles->activeSelf());
    EXPECT_EQ(sprite->color, Color::white());
    EXPECT_GT(BackgroundManager::BGColor.r, 0.2f);  // lightening again
}

TEST_F(ComboTest, SwitchOffResetsTheComboAndLeavingTheRunKeepsComboBegan) {
    hitAt(121);
    hitAt(140);
    ASSERT_TRUE(runUntil([] { return ComboManager::comboBegan; }));
    manager->setEnabled(false);
    EXPECT_FALSE(ComboManager::countdownSet);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 1.0f);
    EXPECT_EQ(SideBorder::comboValue, 0);
    EXPECT_FALSE(particles->activeSelf());

    // A run that ends during a rush carries comboBegan into the next one, until the
    // manager is switched on again.
    manager->setEnabled(true);
    hitAt(140);
    ASSERT_TRUE(runUntil([] { return ComboManager::comboBegan; }));
    // An empty scene, so nothing in it can touch the static state, and what is checked afterwards
    // is what leaving the old scene did. The fixture's object pointers belong to that old scene
    // and are not used after the load.
    world.registerScene(names::sc_Game, [](World&) {});
    world.loadScene(names::sc_Game);
    world.frame(kFrame);
    EXPECT_TRUE(ComboManager::comboBegan);
    EXPECT_EQ(SideBorder::comboValue, 0);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 1.0f);
}

TEST_F(ComboTest, BorderTakesTheHueOfTheLastHitAndDarkensWithTheCombo) {
    // The target keeps the hit's hue and scales its largest channel to 0.8 - combo / 100. For a
    // combo of 30 that is 0.5, so {0.2, 0.4, 0.8} is multiplied by 0.5 / 0.8 to give {0.125, 0.25,
    // 0.5}. At 80 the result is black, and beyond that it is held at 0.
    struct Case {
        int combo;
        Color hit;
        Color target;
    } cases[] = {
        {40, kRed, {0.4f, 0, 0, 1}},
        {0, {0, 0.5f, 0, 1}, {0, 0.8f, 0, 1}},
        {30, {0.2f, 0.4f, 0.8f, 1}, {0.125f, 0.25f, 0.5f, 1}},
        {80, kRed, {0, 0, 0, 1}},
        {100, kRed, {0, 0, 0, 1}},  // past black it stays black
    };
    for (const Case& c : cases) {
        // Each case fades from white again, so the colour after the single step made inside the
        // report can be worked out from 1: with a target of 0.4, red becomes 1 - 0.6 / 30 = 0.98.
        sprite->color = Color::white();
        hitAt(c.combo, c.hit);
        SCOPED_TRACE(c.combo);
        EXPECT_EQ(SideBorder::enemyHitColor, c.hit);
        EXPECT_NEAR(SideBorder::newColor.r, c.target.r, 1e-5);
        EXPECT_NEAR(SideBorder::newColor.g, c.target.g, 1e-5);
        EXPECT_NEAR(SideBorder::newColor.b, c.target.b, 1e-5);
        // One step of the fade: dt x the border's rate of change (2).
        float t = static_cast<float>(kFrame) * 2;
        EXPECT_NEAR(sprite->color.r, 1 + (c.target.r - 1) * t, 1e-4);
        EXPECT_NEAR(sprite->color.g, 1 + (c.target.g - 1) * t, 1e-4);
        EXPECT_FALSE(borderAnim->getBool("Combo"));
        EXPECT_FALSE(manager->enabled());
    }
}

TEST_F(ComboTest, ReportsWithoutABorderOrManagerAreHarmless) {
    World bare;  // enemies in a scene with no combo objects at all
    LogCapture log;
    // These static handles could still lead to the fixture's border, so they are emptied to leave
    // the report without one.
    SideBorder::thisOne.reset();
    SideBorder::animator.reset();
    SideBorder::comboValue = 150;
    SideBorder::AdjustSideBorderColor(kRed);
    SideBorder::comboValue = 20;
    SideBorder::AdjustSideBorderColor(kRed);
    bare.frame(kFrame);
    EXPECT_EQ(SideBorder::enemyHitColor, kRed);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ComboTest, TheRushCountersStopAtThe32BitLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // One whole rush would raise both counters, the first at the switch-on and the second on
    // completion. They have to stay at the limit, since signed overflow is undefined in C++.
    world.store().setInt(keys::voidrushesenabled, kMax);
    world.store().setInt(keys::voidrushescompleted, kMax);
    runOneRush();
    EXPECT_EQ(world.store().getInt(keys::voidrushesenabled), kMax);
    EXPECT_EQ(world.store().getInt(keys::voidrushescompleted), kMax);
}

TEST(VoidRushesEnabled, ShowsTheLifetimeCountOnceThereIsOne) {
    for (int stored : {0, 1, 7}) {
        resetSharedState();
        World world;
        // For 0 the key is left unset, and the placeholder text must then survive the frame.
        if (stored) world.store().setInt(keys::voidrushesenabled, stored);
        Object& o = world.createObject("Stat");
        auto& text = o.addComponent<Text>();
        text.text = "-";
        o.addComponent<VoidRushesEnabled>();
        world.frame(kFrame);
        EXPECT_EQ(text.text, stored ? std::to_string(stored) : "-");
    }
}

TEST_F(ComboTest, ArmingReachesTheManagerOfTheRunNowLoaded) {
    hitAt(121);
    ASSERT_TRUE(manager->enabled());
    ComboManager* next = nullptr;
    world.registerScene(names::sc_Game, [&next](World& w) {
        next = &w.createObject(names::GameManager).addComponent<ComboManager>();
        // Built switched off, so that enabled() turning true is the work of the later report. This
        // scene has no border, so arming must not depend on one.
        next->setEnabled(false);
    });
    world.loadScene(names::sc_Game);
    world.frame(kFrame);
    ASSERT_NE(next, nullptr);
    hitAt(121);
    EXPECT_TRUE(next->enabled());
}
