/*
 * Steps the shown seconds toward the run clock each frame.
 */
#include "run/display_time.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

void DisplayTime::onStart() { text = getComponent<engine::Text>(); }

void DisplayTime::onFrame() {
    // From 0 toward 20, the first frame gives 1, then 4 because 19 are still missing.
    display = countTowards(display, Stats::timeLived);
    showNumber(text, display);
}

VORSILT_REGISTER(DisplayTime);

}  // namespace vorsilt
