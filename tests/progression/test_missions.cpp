// Missions: the slots and their checks, the ladder's windows, the text queue with its
// payments and sounds, the missions panel's rows and header, and the shipped ladder.
#include <gtest/gtest.h>

#include <limits>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game.h"
#include "support/shipped_game.h"
#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/rect_transform.h"
#include "progression/acheivement.h"
#include "progression/acheivements.h"
#include "progression/goals_text.h"
#include "progression/lower_acheivements.h"
#include "run/keys.h"
#include "run/tags.h"

using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kKills = "kills";

// What a test may vary about a mission; the verb and units are the same for all and are filled in
// by open(). The defaults describe a one-run mission.
struct MissionDef {
    std::string name;
    std::string stat = kKills;
    int goal = 10;
    int reward = 25;
    bool lifetime = false;
};

// `count` missions "M0", "M1", ... on the kill counter, goals 10, 20, ..., rewards
// 100, 101, ...; even rungs one-run, odd rungs lifetime.
std::vector<MissionDef> ladderOf(int count) {
    std::vector<MissionDef> out;
    // For i = 3 this gives "M3" with goal 40, reward 103 and lifetime set. Tests count on these
    // values when they check payments and descriptions.
    for (int i = 0; i < count; ++i) out.push_back({"M" + std::to_string(i), kKills, 10 * (i + 1), 100 + i, i % 2 == 1});
    return out;
}

// A menu cut down to what the missions touch: the camera, the end panel, the tip text on
// a canvas, the floating text template and the mission list with its audio player.
class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::resetSharedState();
        auto* audio = world.system<engine::AudioSystem>();
        // Short made-up clips are registered under the two names that open() gives the list, so
        // sounds can be counted without asset files.
        for (const char* n : {"newmission", "missioncomplete"}) {
            engine::AudioClip clip;
            clip.name = n;
            clip.samples.assign(480, 0.1f);
            audio->library()[n] = std::make_shared<const engine::AudioClip>(clip);
        }
        engine::Object& camera = world.createObject("Main Camera");
        camera.setTag(tags::MainCamera);
        // The size is half the view's height in world units, so 960 pixels cover 16 units, or 60
        // pixels a unit. The text position test relies on this.
        camera.addComponent<engine::Camera>().orthographicSize = 8;
        engine::Object& canvas = world.createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        end = &world.createObject("End", &canvas);
        end->addComponent<engine::RectTransform>().stretchToParent();
        tip = &world.createObject("Tip", &canvas);
        auto& rect = tip->addComponent<engine::RectTransform>();
        rect.anchoredPosition = {0, -300};  // 180 px above the bottom of a 540 x 960 screen
        rect.sizeDelta = {480, 60};
        tip->addComponent<engine::Text>();
        // Instances of it are named "MissionText(Clone)", the name that shownTexts() looks for.
        textTemplate = &world.createTemplate("MissionText");
        textTemplate->addComponent<engine::Text>();
    }

    engine::Store& store() { return world.store(); }
    int level() { return store().getInt(keys::missionlevel); }
    std::string slot(int n) { return store().getString(keys::missionSlot(n)); }
    int baseline(int n) { return store().getInt(keys::missionStartValue(n)); }
    // A running total, so tests note it first and compare the difference.
    long long sounds() { return world.system<engine::AudioSystem>()->oneShotsPlayed(); }

    // The menu opening: the mission list is created, with its checks, in one build.
    Acheivements& open(const std::vector<MissionDef>& ladder, bool withAudio = true) {
        // Only the objects go when the menu is opened again. The store and the static text queue
        // stay, which lets a test play several menu visits in a row.
        if (list) world.destroy(list->object());
        // Components come to life at endBuild, so the settings made in between are already in
        // place when the list runs its checks. By the time open() returns, slots, payments and
        // queue can be inspected without a frame.
        world.beginBuild();
        engine::Object& missions = world.createObject("Missions");
        for (const MissionDef& d : ladder) {
            // The object's name is what a slot stores, and its place among the missions is its
            // rung, so the order of the ladder matters.
            auto& a = world.createObject(d.name, &missions).addComponent<Acheivement>();
            a.stat = d.stat;
            a.goalValue = d.goal;
            a.reward = d.reward;
            a.verb = "Destroy";
            a.units = "enemies";
            a.lifetime = d.lifetime;
        }
        list = &missions.addComponent<Acheivements>();
        list->acheivementText = textTemplate;
        list->animationLength = 1.5f;
        list->newMission = "newmission";
        list->completedMission = "missioncomplete";
        list->tipsNTricks = tip;
        // Finishing a mission on rung r can raise the level to r + 3.
        list->indexIncrement = 3;
        list->EndScreen = end;
        if (withAudio) missions.addComponent<engine::AudioSource>();
        world.endBuild();
        return *list;
    }

    // Puts a mission in a slot as if it had been assigned with the counter at `start`.
    void assign(int n, const std::string& name, int start) {
        store().setString(keys::missionSlot(n), name);
        store().setInt(keys::missionStartValue(n), start);
    }

    // Slot 0 holds M0 (one run, 5 kills, reward 100) with its goal met; the others are
    // short of theirs.
    Acheivements& openWithFirstSlotDone(bool withAudio = true) {
        // M0 has grown by 5 - 0 = 5, which meets its goal. M1 and M3 start at 5 with the counter
        // at 5, so they have grown by nothing and stay.
        auto ladder = ladderOf(30);
        ladder[0].goal = 5;
        store().setInt(kKills, 5);
        assign(0, "M0", 0);
        assign(1, "M1", 5);
        assign(2, "M3", 5);
        return open(ladder, withAudio);
    }

    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        // Reads the queue without taking anything from it, giving entries such as "done M0" or
        // "new M4".
        for (const auto& e : Acheivements::textQueue) out.push_back((e.goalFinished ? "done " : "new ") + e.name);
        return out;
    }

    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        // Objects come in the order they were created, so the last text is the newest. Shown texts
        // stay in the scene during these tests, which makes the size a count of all shown so far.
        for (const auto& o : world.scene().objects())
            if (o->name == "MissionText(Clone)" && !o->isDestroyed()) out.push_back(o->getComponent<engine::Text>()->text);
        return out;
    }

    engine::World world;
    engine::Object* end = nullptr;
    engine::Object* tip = nullptr;
    engine::Object* textTemplate = nullptr;
    // Null until open() is called. A test that destroys the list itself must set this back to
    // null, or the next open() would destroy it a second time.
    Acheivements* list = nullptr;
};

// ---------------------------------------------------------------- slots and checks

TEST_F(MissionsTest, AFreshRecordGetsThreeDifferentMissionsFromTheFirstSixRungs) {
    // Draws are random, so several seeds are tried, each on an emptied store and fresh statics.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        engine::resetSharedState();
        store().deleteAll();
        world.random().setSeed(seed);
        Acheivements& a = open(ladderOf(30));
        std::set<std::string> names;
        for (int n = 0; n < 3; ++n) {
            // rungOf gives a negative number for a name that is not on the ladder, so the lower
            // bound also proves that the slot names a real mission.
            const int rung = a.rungOf(slot(n));
            EXPECT_GE(rung, 0) << "seed " << seed;
            EXPECT_LT(rung, 6) << "seed " << seed;
            EXPECT_EQ(baseline(n), 0);
            names.insert(slot(n));
        }
        // A set drops duplicates, so three names in it mean three different missions.
        EXPECT_EQ(names.size(), 3u) << "seed " << seed;
        EXPECT_EQ(queued(), (std::vector<std::string>{"new " + slot(0), "new " + slot(1), "new " + slot(2)}));
        EXPECT_EQ(store().getInt(keys::acheivementscompleted), 0);
        EXPECT_EQ(a.maxIndexOfAcheivements, 30);
    }
}

TEST_F(MissionsTest, OneRunGrowthStartsOverEachCheckWhileLifetimeGrowthAddsUp) {
    // Slot 0: one run, 25 kills; slot 1: lifetime, 25 kills; slot 2 far out of reach.
    auto ladder = ladderOf(30);
    // M0 and M1 get the same goal, so that the only difference between them is how their growth is
    // counted.
    ladder[0].goal = 25;
    ladder[1].goal = 25;
    ladder[2].goal = 1000;
    store().setInt(kKills, 100);
    assign(0, "M0", 100);
    assign(1, "M1", 100);
    assign(2, "M2", 100);

    // Both have grown by 115 - 100 = 15, short of 25. M0's baseline then moves up to 115, while
    // M1's has to stay at 100.
    store().setInt(kKills, 115);  // a run of 15 kills: neither is done
    open(ladder);
    EXPECT_TRUE(Acheivements::textQueue.empty());
    EXPECT_EQ(baseline(0), 115);  // the next run starts again from 0
    EXPECT_EQ(baseline(1), 100);  // counted from assignment
    EXPECT_EQ(baseline(2), 115);

    // M0 now stands at 130 - 115 = 15 and M1 at 130 - 100 = 30, so only M1 is done. Had M0's
    // baseline stayed at 100, it would have been finished as well.
    store().setInt(kKills, 130);  // another 15: 30 since assignment, 15 in this run
    open(ladder);
    EXPECT_EQ(slot(0), "M0");
    EXPECT_NE(slot(1), "M1");
    ASSERT_EQ(queued().size(), 2u);
    EXPECT_EQ(queued()[0], "done M1");
    EXPECT_EQ(baseline(1), 130);  // the new mission counts from now
    EXPECT_EQ(store().getInt(keys::acheivementscompleted), 1);
}

TEST_F(MissionsTest, TheLevelRisesByTheIncrementCappedAtTheLadderAndNeverFalls) {
    struct Case {
        int ladderSize, rung, levelBefore, levelAfter;
    };
    // The new level is rung + 3, no higher than the ladder's size and no lower than before: rung 8
    // gives 11, rung 2 would give 5 and so leaves 11 alone, and rung 11 of 12 would give 14 and is
    // held at 12.
    for (Case c : {Case{30, 8, 5, 11}, Case{30, 8, 11, 11}, Case{30, 2, 11, 11}, Case{30, 27, 20, 30},
                   Case{30, 0, 0, 3}, Case{12, 11, 6, 12}}) {
        engine::resetSharedState();
        store().deleteAll();
        auto ladder = ladderOf(c.ladderSize);
        ladder[static_cast<size_t>(c.rung)].goal = 5;
        store().setInt(keys::missionlevel, c.levelBefore);
        store().setInt(kKills, 5);
        // Neighbours step in if the tested rung is 1 or 3, so that no mission sits in two slots.
        // Their baseline equals the counter, so the tested mission alone is completed.
        const std::string others[] = {c.rung == 1 ? "M2" : "M1", c.rung == 3 ? "M4" : "M3"};
        assign(0, "M" + std::to_string(c.rung), 0);
        assign(1, others[0], 5);
        assign(2, others[1], 5);
        open(ladder);
        EXPECT_EQ(level(), c.levelAfter) << "rung " << c.rung << " at level " << c.levelBefore;
        EXPECT_EQ(queued().front(), "done M" + std::to_string(c.rung));
    }
}

TEST_F(MissionsTest, AtLevelTwentyDrawsComeFromRungsOneToNineteenAndNeverRungZero) {
    store().setInt(keys::missionlevel, 20);
    // The slots hold missions above the window, so no draw is refused.
    assign(0, "M25", 0);
    assign(1, "M26", 0);
    assign(2, "M27", 0);
    Acheivements& a = open(ladderOf(30));
    std::map<int, int> seen;
    // The map is ordered by rung, so its first and last keys are the lowest and highest rungs
    // drawn. So many draws make a rung that can come up very unlikely to be missing.
    for (int i = 0; i < 4000; ++i) ++seen[a.rungOf(a.GetAchievement()->name())];
    EXPECT_EQ(seen.begin()->first, 1);   // the widest window
    EXPECT_EQ(seen.rbegin()->first, 19);
    // Rungs 10 to 19 are in every window; those below only in the wider ones.
    for (int r = 10; r < 20; ++r) EXPECT_GT(seen[r], seen[9]) << "rung " << r;
    // Rung 1 belongs to the widest window alone, whereas rung 9 lies in all but the narrowest, so
    // it has to turn up more often.
    EXPECT_GT(seen[9], seen[1]);
}

TEST_F(MissionsTest, ADrawNeverRepeatsAMissionAlreadyInASlot) {
    // Level 0: a six-rung window with three of its rungs taken.
    assign(0, "M0", 0);
    assign(1, "M2", 0);
    assign(2, "M4", 0);
    Acheivements& a = open(ladderOf(30));
    std::set<std::string> drawn;
    // A draw does not put the mission in a slot, so the same three stay free throughout, and 300
    // draws are ample to see each of them.
    for (int i = 0; i < 300; ++i) drawn.insert(a.GetAchievement()->name());
    EXPECT_EQ(drawn, (std::set<std::string>{"M1", "M3", "M5"}));
}

// ---------------------------------------------------------------- the text queue

TEST_F(MissionsTest, TwoCompletionsArePaidAtTheCheckAndTheirTextsFollowInSlotOrder) {
    auto ladder = ladderOf(30);
    ladder[0].goal = 5;
    ladder[1].goal = 5;
    store().setInt(kKills, 5);
    store().setInt(keys::currency, 50);
    assign(0, "M0", 0);
    assign(1, "M1", 0);
    assign(2, "M2", 5);
    open(ladder);
    const std::string new0 = slot(0), new1 = slot(1);
    // Each completion is followed at once by the mission that replaces it, before the next slot is
    // looked at.
    EXPECT_EQ(queued(), (std::vector<std::string>{"done M0", "new " + new0, "done M1", "new " + new1}));
    EXPECT_EQ(store().getInt(keys::acheivementscompleted), 2);
    // Paid as counted, with the slots that replace them: quitting now loses nothing.
    EXPECT_EQ(store().getInt(keys::currency), 251);

    const long long before = sounds();
    world.frame(kFrame);  // M0's text
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Mission Completed!\nDestroy 5 enemies in one run"}));
    EXPECT_EQ(sounds() - before, 1);
    // Counting from the first frame, the steps below end at 61, 91, 181 and 271 frames, or about
    // 1.02, 1.52, 3.02 and 4.52 seconds. The last three each fall just past a multiple of 1.5,
    // when the next text is due.
    world.frames(60, kFrame);  // 1 s: still within M0's 1.5 s
    EXPECT_EQ(shownTexts().size(), 1u);
    world.frames(30, kFrame);  // the new mission's text
    EXPECT_EQ(shownTexts().size(), 2u);
    world.frames(90, kFrame);  // M1's completion
    EXPECT_EQ(shownTexts().back(), "Mission Completed!\nDestroy 5 enemies");
    world.frames(90, kFrame);
    EXPECT_TRUE(Acheivements::textQueue.empty());
    // One sound for each of the four entries, whether completed or new.
    EXPECT_EQ(sounds() - before, 4);
    EXPECT_EQ(shownTexts().size(), 4u);
    // The replacement is drawn at random, so only the heading can be checked; rfind from position
    // 0 tests how the text starts.
    EXPECT_TRUE(shownTexts().back().rfind("New Mission\n", 0) == 0);
    EXPECT_EQ(store().getInt(keys::currency), 251);  // the texts pay nothing more
}

TEST_F(MissionsTest, TheTipIsHiddenWhileTextsShowAndComesBackAboutASecondAfterTheLast) {
    open(ladderOf(30));  // three "New Mission" texts, 1.5 s each
    world.frame(kFrame);
    EXPECT_FALSE(tip->activeSelf());
    // Starts at 1 because the frame above has already hidden the tip. The limit of 600 frames ends
    // the loop if the tip never returns.
    int hiddenFrames = 1;
    while (!tip->activeSelf() && hiddenFrames < 600) {
        world.frame(kFrame);
        ++hiddenFrames;
    }
    // Three texts of 1.5 s, then a second more.
    EXPECT_NEAR(hiddenFrames * kFrame, 4.5 + 1.0, 0.05);
    // Two more seconds would carry a timer that never stopped far beyond -2, so the check below
    // shows that it comes to rest.
    world.frames(120, kFrame);
    EXPECT_TRUE(tip->activeSelf());
    EXPECT_NEAR(list->queueTimer, -2.0f, 0.02f);  // rests just below -2
}

TEST_F(MissionsTest, OffTheEndPanelEntriesArePaidAndSoundedButShowNoText) {
    end->setActive(false);
    openWithFirstSlotDone();
    const long long before = sounds();
    // Five seconds are enough for both entries, the completion of M0 and the mission that replaced
    // it, to go through at 1.5 seconds each.
    world.frames(300, kFrame);
    EXPECT_TRUE(Acheivements::textQueue.empty());
    EXPECT_EQ(store().getInt(keys::currency), 100);
    EXPECT_EQ(sounds() - before, 2);
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(MissionsTest, EntriesLeftWhenTheMenuClosesAreShownByTheNextListAndPaidOnce) {
    openWithFirstSlotDone();
    world.destroy(list->object());  // the scene closes before any text came up
    list = nullptr;
    // Lets the destruction go through. The queue is static, so its two entries outlive the list
    // that made them.
    world.frame(kFrame);
    ASSERT_EQ(Acheivements::textQueue.size(), 2u);
    EXPECT_EQ(store().getInt(keys::currency), 100);  // already paid

    // The counter is still 5 and so are all three baselines, so this second check finishes nothing
    // and cannot pay again.
    open(ladderOf(30));
    world.frames(300, kFrame);
    EXPECT_EQ(store().getInt(keys::currency), 100);
    ASSERT_FALSE(shownTexts().empty());
    // The new ladder gives M0 a goal of 10, yet the text still says 5, so a queued entry keeps the
    // wording it had when the mission was completed.
    EXPECT_EQ(shownTexts().front(), "Mission Completed!\nDestroy 5 enemies in one run");
}

TEST_F(MissionsTest, WithoutAnAudioPlayerTheRewardIsStillPaid) {
    engine::LogCapture log;
    openWithFirstSlotDone(false);
    world.frame(kFrame);
    EXPECT_EQ(store().getInt(keys::currency), 100);
    EXPECT_EQ(log.count("has no AudioSource"), 1);
}

TEST_F(MissionsTest, ARewardNeverWrapsABalanceNearTheTopToNegative) {
    // The reward of 100 does not fit in the 10 that are left, so the balance must stop at the
    // largest 32-bit value instead of wrapping round.
    store().setInt(keys::currency, std::numeric_limits<int32_t>::max() - 10);
    openWithFirstSlotDone(true);
    world.frame(kFrame);
    EXPECT_EQ(store().getInt(keys::currency), std::numeric_limits<int32_t>::max());
}

TEST_F(MissionsTest, MissionTextsAppearWhereTheTipShowsOnScreen) {
    Acheivements& a = open(ladderOf(30));
    // 540 x 960 at 60 px a unit: the tip's centre is 180 px above the bottom, 8 units
    // below the centre less 3.
    EXPECT_NEAR(a.spawnPosition.x, 0.0f, 1e-4f);
    EXPECT_NEAR(a.spawnPosition.y, -5.0f, 1e-4f);
    world.frame(kFrame);
    int shown = 0;
    for (const auto& o : world.scene().objects()) {
        if (o->name != "MissionText(Clone)") continue;
        EXPECT_NEAR(o->position().y, -5.0f, 1e-4f);
        ++shown;
    }
    // Without this count the loop above would also pass if no text had appeared at all.
    EXPECT_EQ(shown, 1);
}

// ---------------------------------------------------------------- bad input

TEST_F(MissionsTest, SlotsNamingNoMissionAreRefilledSilently) {
    assign(0, "", 0);
    // A name that is no longer on the ladder, with a baseline left behind. It must be replaced
    // without being counted as completed.
    assign(1, "RetiredMission", 40);
    assign(2, "M3", 0);
    engine::LogCapture log;
    Acheivements& a = open(ladderOf(30));
    EXPECT_GE(a.rungOf(slot(0)), 0);
    EXPECT_GE(a.rungOf(slot(1)), 0);
    EXPECT_EQ(slot(2), "M3");
    EXPECT_NE(slot(0), slot(1));
    // One "new" entry for each of the two refilled slots; M3 is kept and queues nothing.
    EXPECT_EQ(queued().size(), 2u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MissionsTest, DamagedLevelsAndShortLaddersStillDrawKnownMissions) {
    struct Case {
        int ladderSize, level;
    };
    // The levels lie far above the ladder and below zero. The ladders are shorter than the
    // six-rung starting window, and with three missions for three slots a draw that insisted on a
    // free one could run out of choices, yet it must still return a mission.
    for (Case c : {Case{30, 9999}, Case{30, -7}, Case{4, 0}, Case{3, 20}}) {
        engine::resetSharedState();
        store().deleteAll();
        store().setInt(keys::missionlevel, c.level);
        engine::LogCapture log;
        Acheivements& a = open(ladderOf(c.ladderSize));
        for (int n = 0; n < 3; ++n) EXPECT_GE(a.rungOf(slot(n)), 0) << c.ladderSize << " at " << c.level;
        for (int i = 0; i < 50; ++i) EXPECT_NE(a.GetAchievement(), nullptr);
    }
}

TEST_F(MissionsTest, AChildWithoutAMissionIsLeftOffTheLadderWithOneLine) {
    engine::LogCapture log;
    world.beginBuild();
    engine::Object& missions = world.createObject("Missions");
    // Placed first on purpose: M0 must still be rung 0, so rungs count missions and not child
    // positions.
    world.createObject("Decoration", &missions);
    for (int i = 0; i < 6; ++i) {
        auto& a = world.createObject("M" + std::to_string(i), &missions).addComponent<Acheivement>();
        a.stat = kKills;
        a.goalValue = 10;
    }
    Acheivements& a = missions.addComponent<Acheivements>();
    world.endBuild();
    EXPECT_EQ(a.maxIndexOfAcheivements, 6);
    EXPECT_EQ(a.rungOf("M0"), 0);
    for (int n = 0; n < 3; ++n) EXPECT_NE(slot(n), "Decoration");
    EXPECT_EQ(log.count("Missions/Decoration has no Acheivement"), 1);
}

// ---------------------------------------------------------------- descriptions

TEST(MissionDescription, OnlyOneRunMissionsSayInOneRun) {
    engine::resetSharedState();
    engine::World world;
    struct Case {
        const char* verb;
        int goal;
        const char* units;
        bool lifetime;
        const char* expected;
    };
    // The last case shows that a goal of 0 is still written out.
    for (Case c : {Case{"Destroy", 50, "enemies", false, "Destroy 50 enemies in one run"},
                   Case{"Play", 10, "games", true, "Play 10 games"},
                   Case{"Survive for", 0, "seconds", false, "Survive for 0 seconds in one run"}}) {
        auto& a = world.createObject("M").addComponent<Acheivement>();
        a.verb = c.verb;
        a.goalValue = c.goal;
        a.units = c.units;
        a.lifetime = c.lifetime;
        // Called by hand because the component was created outside a build, before its fields were
        // set.
        a.setDescription();
        EXPECT_EQ(a.description, c.expected);
    }
}

// ---------------------------------------------------------------- the missions panel

class MissionsPanelTest : public MissionsTest {
protected:
    // Three rows, each a label with its reward label as first child.
    GoalsText& rows(int count = 3) {
        engine::Object& panel = world.createObject("Goals");
        // Switched off while the rows are being made, so the component first comes up when the
        // test activates the panel and the rows exist.
        panel.setActive(false);
        auto& g = panel.addComponent<GoalsText>();
        // open() has to come first, because the list is null until then.
        g.achievements = &list->object();
        for (int i = 0; i < count; ++i) {
            engine::Object& row = world.createObject("Row" + std::to_string(i), &panel);
            row.addComponent<engine::Text>().text = "old";
            world.createObject("Reward", &row).addComponent<engine::Text>();
        }
        return g;
    }
    std::string row(const GoalsText& g, int n, int depth = 0) {
        engine::Object* o = g.object().child(n);
        // With a depth of 1 this reads the reward label, which must be the row's first child.
        if (depth) o = o->child(0);
        return o->getComponent<engine::Text>()->text;
    }
};

TEST_F(MissionsPanelTest, RowsShowTheSlotsMissionsAndRewards) {
    assign(0, "M0", 0);
    assign(1, "M1", 0);
    assign(2, "M4", 0);
    open(ladderOf(30));
    GoalsText& g = rows();
    // Activation fills the rows at once: the checks below run before any frame has passed.
    g.object().setActive(true);
    EXPECT_EQ(row(g, 0), "Destroy 10 enemies in one run");
    EXPECT_EQ(row(g, 0, 1), "100");
    EXPECT_EQ(row(g, 1), "Destroy 20 enemies");
    EXPECT_EQ(row(g, 2, 1), "104");
    // A slot changed while the panel is up shows on the next frame.
    store().setString(keys::missionSlot(1), "M3");
    world.frame(kFrame);
    EXPECT_EQ(row(g, 1), "Destroy 40 enemies");
}

TEST_F(MissionsPanelTest, ARowThatCannotBeFilledKeepsItsTextLogsOnceAndTheOthersFill) {
    assign(0, "M0", 0);
    assign(1, "M1", 0);
    assign(2, "M4", 0);
    open(ladderOf(30));
    // Written after open(), because the check made there would have replaced an unknown name with
    // a real mission.
    store().setString(keys::missionSlot(1), "NoSuchMission");
    engine::LogCapture log;
    GoalsText& g = rows();
    g.object().setActive(true);
    world.frames(30, kFrame);
    EXPECT_EQ(row(g, 1), "old");
    EXPECT_EQ(row(g, 0), "Destroy 10 enemies in one run");
    EXPECT_EQ(row(g, 2), "Destroy 50 enemies in one run");
    EXPECT_EQ(log.count("slow to update missions text"), 1);  // once, not once a frame

    // A missing row (only two exist) is the same fault for the third slot.
    log.clear();
    GoalsText& two = rows(2);
    // The bad name is put right first, so the row missing for the third slot is the only fault
    // left. The new panel logs a line of its own although the first one has already logged.
    store().setString(keys::missionSlot(1), "M1");
    two.object().setActive(true);
    EXPECT_EQ(row(two, 1), "Destroy 20 enemies");
    EXPECT_EQ(log.count("slow to update missions text"), 1);
}

TEST_F(MissionsPanelTest, TheHeaderTogglesShowAndItsLabel) {
    engine::AnimatorController c;
    c.name = "TestList";
    // The default is true so that the collapse can be seen; with false, the first check would pass
    // even if the header did nothing.
    c.parameters.push_back({"Show", engine::ParamKind::Bool, 1});  // starts shown unless told
    c.states.push_back({"Idle", "", 1});
    engine::animationLibrary(world).addController(c);

    engine::Object& listObject = world.createObject("List");
    auto& animator = listObject.addComponent<engine::Animator>();
    animator.controller = "TestList";
    // The link to the list is set before endBuild, as the header collapses it when it comes to
    // life.
    world.beginBuild();
    engine::Object& header = world.createObject("Header");
    world.createObject("text", &header).addComponent<engine::Text>().text = "Missions";
    auto& h = header.addComponent<lowerAcheivements>();
    h.missionsText = &listObject;
    world.endBuild();
    EXPECT_FALSE(animator.getBool("Show"));  // collapsed when created

    // The third step returns to the first state, which shows a real toggle and not two one-way
    // changes.
    const std::pair<bool, const char*> expected[] = {{true, "Missions :"}, {false, "Missions"}, {true, "Missions :"}};
    for (auto [show, label] : expected) {
        h.EnableOrDisable();
        EXPECT_EQ(animator.getBool("Show"), show);
        EXPECT_EQ(header.findChild("text")->getComponent<engine::Text>()->text, label);
    }
}

// ---------------------------------------------------------------- the shipped ladder

nlohmann::json readFragment(const std::string& relative) {
    std::ifstream in(defaultContentDir() + "/scenes/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a file that is absent or malformed yields a discarded value, which the
    // caller checks. The last argument lets the content files hold comments.
    return nlohmann::json::parse(text.str(), nullptr, false, true);
}

TEST(MissionContent, TheLadderHasThirtyMissionsOnGrowingCounters) {
    const nlohmann::json fragment = readFragment("sc_Menu/missions.json");
    ASSERT_FALSE(fragment.is_discarded());
    const nlohmann::json* missions = nullptr;
    // The pointer refers into the parsed fragment, which has to stay alive and unchanged while it
    // is used.
    for (const auto& o : fragment["objects"])
        if (o.value("name", "") == "Missions") missions = &o;
    ASSERT_NE(missions, nullptr);
    const auto& known = keys::growingCounters();
    std::set<std::string> names;
    int count = 0, previousReward = 0;
    for (const auto& child : (*missions)["children"]) {
        const std::string name = child.value("name", "");
        // insert reports false for a name already present. Slots store missions by name, so two
        // alike could not be told apart.
        EXPECT_TRUE(names.insert(name).second) << "two missions named " << name;
        // Fatal on purpose, since the next line reads the first component.
        ASSERT_EQ(child["components"].size(), 1u) << name;
        const auto& a = child["components"][0];
        EXPECT_EQ(a.value("type", ""), "Acheivement") << name;
        // A mission on a counter that is not in this list would have no growth to rely on. A
        // missing stat reads as "" and is looked up in the same way.
        EXPECT_NE(std::find(known.begin(), known.end(), a.value("stat", "")), known.end())
            << name << " counts " << a.value("stat", "");
        EXPECT_GT(a.value("goalValue", 0), 0) << name;
        // Easiest first: rewards never fall along the ladder.
        EXPECT_GE(a.value("reward", 0), previousReward) << name;
        // Equal neighbours are accepted, as in 50, 50, 75; a drop to 40 after that would fail.
        previousReward = a.value("reward", 0);
        ++count;
    }
    EXPECT_GE(count, 30);
}

TEST(MissionContent, TheMenuOpensWithThreeMissionsAssigned) {
    engine::resetSharedState();
    engine::World world;
    engine::Content content;
    openBareSceneWithContent(world, content);
    world.loadScene(names::sc_Menu);
    // The scene is opened as the game has it, without the cut-down menu of the other tests, so the
    // real ladder fills the slots from an empty record.
    world.frame(kFrame);
    Acheivements* list = world.findObjectOfType<Acheivements>();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->maxIndexOfAcheivements, 30);
    std::set<std::string> names;
    for (int n = 0; n < 3; ++n) {
        const std::string name = world.store().getString(keys::missionSlot(n));
        EXPECT_GE(list->rungOf(name), 0) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    // The player must sit on the same object as the list; without one the rewards are still paid,
    // but a line is logged.
    EXPECT_NE(list->getComponent<engine::AudioSource>(), nullptr);
}

}  // namespace
