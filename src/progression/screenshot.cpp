/*
 * Waits for the end of the frame in a coroutine, then hands the screen picture to the platform's
 * sharing service.
 */
#include "progression/screenshot.h"

#include <string>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/services/services.h"

namespace vorsilt {

namespace {

engine::Routine shareAfterDrawing(engine::World& world) {
    // The picture must hold the whole frame, button press included.
    co_await engine::endOfFrame();
    // The callback captures nothing, so it does not depend on this component still existing when
    // it runs; it only logs the path it is given.
    world.services().sharing().shareScreenshot(screenshot::kFileName, screenshot::kMessage, "",
                                               [](const std::string& picturePath) {
                                                   engine::logLine("screenshotTaken");
                                                   engine::logLine(picturePath);
                                               });
}

}  // namespace

void screenshot::takeScreenshot() { startRoutine(shareAfterDrawing(world())); }

void screenshot::reflect(engine::Reflect<screenshot>& r) { r.method("takeScreenshot", &screenshot::takeScreenshot); }

VORSILT_REGISTER(screenshot);

}  // namespace vorsilt
