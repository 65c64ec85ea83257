#include "run/display_score_menu.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

void DisplayScoreMenu::onStart() { text = getComponent<engine::Text>(); }

// The run counters keep their values until the next run starts, so this is the last score.
void DisplayScoreMenu::onFrame() { showNumber(text, Stats::score); }

VORSILT_REGISTER(DisplayScoreMenu);

}  // namespace vorsilt
