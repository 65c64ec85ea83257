#include "run/time_manager.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/execution_order.h"

namespace vorsilt {

void TimeManager::resetStatics() {
    timeScale = 1.0f;
    prevSavedPauseTime = 1.0f;
}

void TimeManager::reflect(engine::Reflect<TimeManager>& r) { r.field("startTime", &TimeManager::startTime); }

void TimeManager::onStart() { timeScale = startTime; }

// Runs after every writer of the shared value (execution order), so the value that wins
// this frame reaches the engine this frame.
void TimeManager::onFrame() {
    world().setTimeScale(timeScale);
    // A pause saved while frozen would resume into a freeze.
    if (prevSavedPauseTime == 0.0f) prevSavedPauseTime = 1.0f;
}

VORSILT_REGISTER_ORDERED(TimeManager, order::TimeManager);
VORSILT_SHARED_RESET(&TimeManager::resetStatics);

}  // namespace vorsilt
