#include "run/display_time.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

namespace {
constexpr int kFarBehind = 10;  // more than this behind: catch up faster
constexpr int kCatchUp = 3;
}  // namespace

void DisplayTime::onStart() { text = getComponent<engine::Text>(); }

void DisplayTime::onFrame() {
    if (display < Stats::timeLived) ++display;
    if (Stats::timeLived - display > kFarBehind) display += kCatchUp;
    showNumber(text, display);
}

VORSILT_REGISTER(DisplayTime);

}  // namespace vorsilt
