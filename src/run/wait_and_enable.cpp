/*
 * Sets the engine's time scale to 1 at start, then a routine waits `timeBeforeEnable` and switches
 * the target on. The target has to begin inactive for the delay to show.
 */
#include "run/wait_and_enable.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void WaitAndEnable::onStart() {
    world().setTimeScale(1);
    startRoutine(reveal());
}

engine::Routine WaitAndEnable::reveal() {
    co_await engine::waitRealtime(timeBeforeEnable);
    waitAndEnable->setActive(true);
}

void WaitAndEnable::reflect(engine::Reflect<WaitAndEnable>& r) {
    r.field("timeBeforeEnable", &WaitAndEnable::timeBeforeEnable).field("waitAndEnable", &WaitAndEnable::waitAndEnable);
}

VORSILT_REGISTER(WaitAndEnable);

}  // namespace vorsilt
