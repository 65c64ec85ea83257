#pragma once
// Every world records its runs: the recorder is an engine module, so the window, the
// simulator and any other front end leave replays by only passing their frame times and
// input as they always do. The game says which scene is a run and what a run's outcome
// is; the recorder takes the session's state when that scene starts, every frame's time
// step and input reports while it runs, and the outcome when it goes.
//
// Playing back is the same path the other way: ReplayPlayer puts a replay's state into a
// fresh world as the run scene starts and feeds it the recorded frames.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "platform/scene.h"

namespace engine {

struct ReplayRunHooks {
    std::string runScene;  // the scene a run plays in
    // The seed of a run about to start (a daily challenge's, say); 0 draws one from the
    // world's generator.
    std::function<uint64_t(World&)> runSeed;
    // Fills in what the game knows of a run as it starts (ship, challenge date).
    std::function<void(World&, Replay&)> started;
    // The outcome. Read as the run's scene ends, with the scene still intact, and again
    // once its objects are gone (a diamond still flying to the counter counts as it goes),
    // with the replay's `outcome` holding the first reading: the second is the run's.
    // A run cut short (a closed window) is read once, where it was cut.
    std::function<std::vector<ReplayFigure>(World&, const Replay&)> outcome;
    // A recorded run is over (ended or cut short): keep it. Not called for a playback.
    std::function<void(World&, const Replay&)> finished;
};
// Installed once by the game, before worlds are made.
void setReplayRunHooks(ReplayRunHooks hooks);
const ReplayRunHooks& replayRunHooks();

class ReplayRecorder final : public WorldSystem {
public:
    explicit ReplayRecorder(World& world) : world_(world) {}

    bool recording() const { return recording_; }
    // The run being recorded, or the last one that ended.
    const Replay& replay() const { return replay_; }
    long long runsRecorded() const { return runs_; }

    // The next run start puts `replay`'s session state into the world instead of taking
    // the world's own (ReplayPlayer does this).
    void playBack(const Replay* replay) { playback_ = replay; }
    // Ends the run being recorded now, as a closed window would.
    void endRun();

    void frameStarted(World& world, double realSeconds) override;
    void sceneEnding(World& world, bool worldEnding) override;
    void sceneStarting(World& world) override;
    void sceneUnloaded(World& world) override;

private:
    void finish(World& world, bool ended);
    void settle(World& world);
    World& world_;
    Replay replay_;
    const Replay* playback_ = nullptr;
    bool recording_ = false;
    bool settling_ = false;   // the run's scene ended; its figures are final once it is gone
    size_t skipReports_ = 0;  // reports already in the state taken at the start
    uint64_t frames_ = 0;     // frames recorded so far, counted as they come
    double played_ = 0;       // and their real time
    int width_ = 0, height_ = 0;
    long long runs_ = 0;
};

// Plays a replay headless in `world`, which has the replay's content loaded and nothing
// else running yet. Shared class state is put back to its start first, as in a fresh
// process.
class ReplayPlayer {
public:
    ReplayPlayer(World& world, const Replay& replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Plays the next frame; false once every recorded frame has been played.
    bool step();
    uint64_t frame() const { return frame_; }
    uint64_t frameCount() const { return frames_; }
    // The real time the next frame took when it was recorded; negative once none is left.
    double nextSeconds() const;
    // Plays what is left and ends the run; the replayed run's figures and world hash.
    const Replay& finish();

private:
    void feed(World& world);
    World& world_;
    const Replay& replay_;
    ReplayRecorder* recorder_;
    uint64_t frames_ = 0, frame_ = 0;
    size_t stepRun_ = 0;
    uint32_t stepInRun_ = 0;
    size_t nextReport_ = 0, nextResize_ = 0;
};

// Shows a replay at the pace it was played, whatever the display's rate: each display
// frame plays the recorded frames whose time has come, times the speed.
class ReplayPace {
public:
    static constexpr double kMaxSpeed = 16;
    // Real time one display frame may make up for: after a stall the replay goes on
    // rather than rushing to catch up.
    static constexpr double kMaxCatchUp = 0.25;

    double speed() const { return speed_; }
    bool held() const { return held_; }
    bool over() const { return over_; }
    void faster() { speed_ = speed_ * 2 > kMaxSpeed ? kMaxSpeed : speed_ * 2; }
    void slower() { speed_ = speed_ / 2 < 1 ? 1 : speed_ / 2; }
    void toggleHold() { held_ = !held_; }

    // Plays what is due after `realSeconds` more of real time; returns how many frames.
    int advance(double realSeconds, ReplayPlayer& player);

private:
    double speed_ = 1;
    double owed_ = 0;  // recorded time due but not yet played
    bool held_ = false;
    bool over_ = false;
};

}  // namespace engine
