/*
 * Finds the label on enable, then each frame moves the shown count towards the run's total and
 * writes it out.
 */
#include "ui/display_diamonds.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

void DisplayDiamonds::onEnable() { tmpScore = getComponent<engine::Text>(); }

void DisplayDiamonds::onFrame() {
    display = countTowards(display, Stats::diamondsCollected);
    showNumber(tmpScore, display);
}

VORSILT_REGISTER(DisplayDiamonds);

}  // namespace vorsilt
