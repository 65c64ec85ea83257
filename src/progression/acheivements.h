#pragma once
// The mission list: three slots in the record, checked against their counters each time
// the menu opens, refilled from a window of the ladder, and a queue of floating texts
// ("Mission Completed!", "New Mission"). A reward is paid when the check counts the
// mission, not when its text comes up, so no way of leaving the menu can lose it.
#include <deque>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "progression/acheivement.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Acheivements : public engine::Component {
public:
    static constexpr int kSlots = 3;
    // The lowest window of the ladder is this many rungs wide.
    static constexpr int kFirstWindow = 6;

    struct missionInfo {
        engine::Handle<Acheivement> acheivement;
        bool goalFinished = false;  // true: completed; false: newly assigned
        // Entries outlive the list that queued them (a scene change), so what the text
        // needs is kept with the entry.
        std::string name;
        std::string description;
    };
    // Waiting texts; kept for the life of the process, so they survive a scene change.
    static inline std::deque<missionInfo> textQueue;
    static void resetStatics();

    int maxIndexOfAcheivements = 0;  // missions on the ladder, counted when created
    float queueTimer = 0;            // seconds until the next text may be shown
    engine::Handle<engine::Object> acheivementText;  // world-space text with its animation
    float animationLength = 1.6f;    // seconds one text occupies
    std::string newMission;          // clip for each new mission
    std::string completedMission;    // clip for each completed mission
    engine::Handle<engine::Object> tipsNTricks;  // hidden while texts are shown
    int indexIncrement = 3;          // rungs above a completed mission the level may rise
    engine::Vec3 spawnPosition{0, 0, 0};
    engine::Handle<engine::Object> EndScreen;  // texts appear only while it is active

    // Repairs empty or unknown slots, then checks.
    void GetAcheivements();
    // Tests the three slots for completion.
    void Check();
    // Gives slot `achNumber` a newly drawn mission.
    void addAchievement(int achNumber);
    // A mission from the level's window that is in none of the three slots; nullptr only
    // when the ladder is empty.
    Acheivement* GetAchievement();
    // Processes the queue's front entry (`info`).
    void SpawnText(missionInfo info);
    // The completion sound (the reward was paid by the check).
    void CompletedMissionUI();

    // The mission of that name and its rung, or nullptr / -1.
    Acheivement* mission(const std::string& name) const;
    int rungOf(const std::string& name) const;

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<Acheivements>& r);

private:
    Acheivement* draw();
    bool inSlots(const std::string& name) const;
    void queue(Acheivement& a, bool finished);
    void play(const std::string& clip);
    engine::Vec3 screenPositionInWorld(const engine::Object& o) const;

    std::vector<engine::Handle<Acheivement>> ladder_;  // the children, in order
    bool warnedSilent_ = false;
    bool warnedNoText_ = false;
};

}  // namespace vorsilt
