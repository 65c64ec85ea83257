#include "platform/replay_recorder.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/shared_state.h"

namespace engine {

namespace {
ReplayRunHooks& hooksSlot() {
    static ReplayRunHooks h;
    return h;
}
}  // namespace

void setReplayRunHooks(ReplayRunHooks hooks) { hooksSlot() = std::move(hooks); }
const ReplayRunHooks& replayRunHooks() { return hooksSlot(); }

// After the other modules: it reads what a frame did, never changes it.
VORSILT_WORLD_MODULE(1000, ReplayRecorder);

void ReplayRecorder::sceneStarting(World& world) {
    const ReplayRunHooks& hooks = replayRunHooks();
    if (hooks.runScene.empty() || world.scene().name() != hooks.runScene) return;
    if (playback_) {
        // The replayed session as the run found it: record, clocks, screen, input.
        const Replay& r = *playback_;
        Store& store = world.store();
        store.deleteAll();
        for (const auto& e : r.record) {
            switch (e.value.type) {
                case StoreType::Int: store.setInt(e.key, e.value.i); break;
                case StoreType::Float: store.setFloat(e.key, e.value.f); break;
                case StoreType::String: store.setString(e.key, e.value.s); break;
            }
        }
        world.screen() = r.screen;
        world.restoreClocks(r.clocks, r.physicsCarry);
        world.input().restore(r.input);
        replay_ = Replay{};
        replay_.seed = r.seed;
        replay_.daily = r.daily;
    } else {
        replay_ = Replay{};
        replay_.seed = hooks.runSeed ? hooks.runSeed(world) : 0;
        if (replay_.seed == 0)
            replay_.seed = (static_cast<uint64_t>(world.random().next()) << 32) | world.random().next();
    }
    // A fresh sequence, so nothing drawn before the run (the menu's) changes it.
    world.random().setSeed(replay_.seed);
    replay_.gameVersion = world.app().version;
    replay_.contentHash = world.app().contentHash;
    replay_.scene = world.scene().name();
    replay_.screen = world.screen();
    replay_.clocks = world.time();
    replay_.physicsCarry = world.physicsCarry();
    replay_.input = world.input().state();
    replay_.record = world.store().entries();
    if (hooks.started) hooks.started(world, replay_);
    skipReports_ = replay_.input.pendingEvents.size();
    frames_ = 0;
    played_ = 0;
    width_ = world.screen().width;
    height_ = world.screen().height;
    recording_ = true;
}

void ReplayRecorder::frameStarted(World& world, double realSeconds) {
    if (!recording_) return;
    const uint64_t frame = frames_;
    // Within what a replay may hold (a little inside, so sums rounded another way agree).
    const double played = played_ + realSeconds;
    if (frame + 1 > Replay::kMaxFrames || played > Replay::kMaxSeconds - 60 ||
        static_cast<double>(frame + 1) > played * Replay::kMaxFramesPerSecond + Replay::kSpareFrames - 100) {
        logLine("replay: the run is longer than a replay may hold; its recording stops here");
        finish(world, false);
        return;
    }
    replay_.addStep(realSeconds);
    ++frames_;
    played_ = played;
    const auto& events = world.input().frameEvents();
    for (size_t i = skipReports_; i < events.size(); ++i) replay_.reports.push_back({frame, events[i]});
    skipReports_ = 0;
    if (world.screen().width != width_ || world.screen().height != height_) {
        width_ = world.screen().width;
        height_ = world.screen().height;
        replay_.resizes.push_back({frame, width_, height_});
    }
}

void ReplayRecorder::sceneEnding(World& world, bool worldEnding) {
    if (recording_) finish(world, !worldEnding);
}

void ReplayRecorder::endRun() {
    if (recording_) finish(world_, false);
}

void ReplayRecorder::finish(World& world, bool ended) {
    recording_ = false;
    const ReplayRunHooks& hooks = replayRunHooks();
    replay_.ended = ended;
    if (hooks.outcome) replay_.outcome = hooks.outcome(world, replay_);
    replay_.worldHash = worldHash(world);
    // A scene that ended by itself is torn down next, and what goes with it may still
    // count (the recorded run and its replay both take that reading); a run cut short
    // (the window closed, a replay's frames ran out) stops where it was cut.
    settling_ = ended;
    if (!settling_) settle(world);
}

void ReplayRecorder::sceneUnloaded(World& world) {
    if (!settling_) return;
    const ReplayRunHooks& hooks = replayRunHooks();
    if (hooks.outcome) replay_.outcome = hooks.outcome(world, replay_);
    settle(world);
}

void ReplayRecorder::settle(World& world) {
    settling_ = false;
    ++runs_;
    const ReplayRunHooks& hooks = replayRunHooks();
    if (!playback_ && hooks.finished) hooks.finished(world, replay_);
}

// ---- playing back ----------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(World& world, const Replay& replay)
    : world_(world), replay_(replay), recorder_(world.system<ReplayRecorder>()), frames_(replay.frameCount()) {
    // The recorder and the hook must be in place before frame(0), whose scene change calls
    // sceneStarting. Both use the replay by reference, so it has to outlive the player.
    resetSharedState();
    recorder_->playBack(&replay_);
    world_.setInputHook([this](World& w) { feed(w); });
    // The run's scene is built at the end of a frame that plays no time; the replay's
    // frames follow.
    world_.loadScene(replay_.scene);
    world_.frame(0);
}

ReplayPlayer::~ReplayPlayer() {
    world_.setInputHook(nullptr);
    recorder_->playBack(nullptr);
}

void ReplayPlayer::feed(World& world) {
    if (!recorder_->recording()) return;  // the frame that builds the run's scene
    // Both cursors just move forward, so the lists must be in frame order.
    while (nextResize_ < replay_.resizes.size() && replay_.resizes[nextResize_].frame == frame_) {
        const auto& s = replay_.resizes[nextResize_++];
        world.screen().setSize(s.width, s.height);
    }
    while (nextReport_ < replay_.reports.size() && replay_.reports[nextReport_].frame == frame_)
        world.input().report(replay_.reports[nextReport_++].event);
}

double ReplayPlayer::nextSeconds() const {
    if (frame_ >= frames_ || !recorder_->recording()) return -1;
    return replay_.steps[stepRun_].seconds;
}

bool ReplayPlayer::step() {
    if (frame_ >= frames_ || !recorder_->recording()) return false;
    const Replay::Steps& run = replay_.steps[stepRun_];
    world_.frame(run.seconds);
    ++frame_;
    // Steps of {3, 0.01} and {2, 0.02} play frames 0 to 2 from the first entry, 3 and 4 from the
    // second. The call that plays frame 4 already returns false.
    if (++stepInRun_ >= run.count) {
        ++stepRun_;
        stepInRun_ = 0;
    }
    return frame_ < frames_;
}

const Replay& ReplayPlayer::finish() {
    while (step()) {
    }
    // Does nothing if the run ended by itself; otherwise it is closed as cut short.
    recorder_->endRun();
    return recorder_->replay();
}

int ReplayPace::advance(double realSeconds, ReplayPlayer& player) {
    if (over_ || held_) return 0;
    // What is not played is carried to the next call. A stall of 0.5 s at speed 2 adds 0.25 * 2 =
    // 0.5 s, which is 25 steps of 0.02 s.
    owed_ += std::min(realSeconds, kMaxCatchUp) * speed_;
    int played = 0;
    for (;;) {
        const double next = player.nextSeconds();
        if (next < 0) {
            over_ = true;
            return played;
        }
        // A little slack, so steps that add up to the real time are not left a frame behind.
        if (next > owed_ + 1e-9) return played;
        owed_ -= next;
        player.step();
        ++played;
    }
}

}  // namespace engine
