#include "run/display_score.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

namespace {
// Far behind (a rush bonus), the counter takes big steps so it still catches up quickly.
constexpr int kFarBehind = 41;
constexpr int kBigStep = 23;
}  // namespace

void DisplayScore::onStart() { text = getComponent<engine::Text>(); }

void DisplayScore::onFrame() {
    if (display < Stats::score) {
        ++display;
        if (Stats::score - display >= kFarBehind) display += kBigStep;
    }
    showNumber(text, display);
}

VORSILT_REGISTER(DisplayScore);

}  // namespace vorsilt
