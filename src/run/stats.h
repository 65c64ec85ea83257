#pragma once
// The run's bookkeeper: counters, the run clock, milestone texts, and game-over recording.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "run/score_text_info.h"

namespace engine {
template <class T> class Reflect;
class Camera;
class World;
}

namespace vorsilt {

class Stats : public engine::Component {
public:
    // Run-wide counters (zeroed at run start, kept until the next one).
    static inline int score = 0;
    static inline int enemiesDestroyed = 0;
    static inline int bulletsFired = 0;
    static inline int powerUpsCollected = 0;
    static inline int timeLived = 0;
    static inline int diamondsCollected = 0;
    static inline int voidRushesComplete = 0;
    static inline int gamesFinished = 0;
    static inline int highScore = 0;
    static inline int highTime = 0;
    static inline int prevScore = 0;
    static inline std::deque<ScoreTextInfo> textQueue;  // never cleared
    // How many times a run has been recorded since the process started (the simulator
    // checks that each run is recorded exactly once).
    static inline int gameOverCalls = 0;
    static inline bool recorded = false;  // since game over, until the next run starts
    static void resetStatics();

    static void queueTextExternal(const std::string& text, engine::Color color);
    // Adds to the run's score, stopping at the 32-bit limit. Once the run is recorded the
    // score is final, so the end panel shows what the record keeps.
    static void addScore(int64_t points);
    // Records the finished run into the lifetime statistics.
    static void GameOver();

    // Milestones queued this run (each at most once).
    bool newHighScore = false;
    bool prevScoreAcheived = false;
    bool averageScoreAcheived = false;
    int avgScore = 0;
    // Spawned for each milestone text; needs a text component (text and outline colour).
    engine::Handle<engine::Object> acheivementText;
    engine::Handle<engine::Camera> cam;
    float timer = 0;       // run clock, seconds
    float queueTimer = 0;  // spacing of milestone texts

    // GameOver() for content (a control or an animation event).
    void RecordStats();
    // Advances the run clock by one physics step; returns it in whole seconds.
    int Clock();

    void onStart() override;
    void onPhysicsStep() override;
    void onFrame() override;
    static void reflect(engine::Reflect<Stats>& r);

private:
    static void recordRun(engine::World& world);
    void checkMilestones();
    void showNextText();
};

}  // namespace vorsilt
