#include "ui/target_frame_rate.h"

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

// A display that reports no rate (0 or less) hands the choice back to the platform,
// which is what a target of 0 or less means.
void TargetFrameRate::onCreate() {
    deviceRefreshRate = world().screen().refreshRate;
    world().app().targetFrameRate = deviceRefreshRate > 0 ? deviceRefreshRate : -1;
}

VORSILT_REGISTER(TargetFrameRate);

}  // namespace vorsilt
