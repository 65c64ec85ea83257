#include "run/time_manager.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/execution_order.h"

namespace vorsilt {

namespace {
size_t slot(TimeManager::Ask who) { return static_cast<size_t>(who); }

// A scene change starts at 1 with no request of the old scene left, also where no time
// manager runs to copy the value (the menu must not inherit a frozen engine).
class TimeScaleOnSceneChange : public engine::WorldSystem {
public:
    explicit TimeScaleOnSceneChange(engine::World&) {}
    void sceneUnloaded(engine::World& w) override {
        TimeManager::restart();
        w.setTimeScale(TimeManager::timeScale);
    }
};
}  // namespace

void TimeManager::request(Ask who, float scale) {
    asks_[slot(who)] = scale < 0 ? 0 : scale;
    timeScale = resolve();
}

void TimeManager::release(Ask who) {
    asks_[slot(who)] = kNone;
    timeScale = resolve();
}

bool TimeManager::holds(Ask who) { return asks_[slot(who)] != kNone; }

float TimeManager::resolve() {
    for (Ask pause : {Ask::TouchPause, Ask::PausePanel, Ask::PauseMenu})
        if (holds(pause)) return 0;
    for (Ask who : {Ask::Death, Ask::Hurt, Ask::RushExpiry, Ask::Rush})
        if (holds(who)) return asks_[slot(who)];
    return base_;
}

void TimeManager::restart(float base) {
    asks_.fill(kNone);
    base_ = base;
    timeScale = resolve();
}

void TimeManager::resetStatics() {
    restart();
    prevSavedPauseTime = 1.0f;
}

void TimeManager::reflect(engine::Reflect<TimeManager>& r) { r.field("startTime", &TimeManager::startTime); }

void TimeManager::onStart() {
    base_ = startTime;
    timeScale = resolve();
}

// Runs after every writer of a request (execution order), so the value that wins this
// frame reaches the engine this frame.
void TimeManager::onFrame() {
    timeScale = resolve();
    world().setTimeScale(timeScale);
    // A pause saved while frozen would resume into a freeze.
    if (prevSavedPauseTime == 0.0f) prevSavedPauseTime = 1.0f;
}

VORSILT_REGISTER_ORDERED(TimeManager, order::TimeManager);
VORSILT_SHARED_RESET(&TimeManager::resetStatics);
VORSILT_WORLD_MODULE(400, TimeScaleOnSceneChange);

}  // namespace vorsilt
