#include "run/display_score_menu.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "run/keys.h"
#include "run/hud_text.h"
#include "run/stats.h"

namespace vorsilt {

void DisplayScoreMenu::onStart() { text = getComponent<engine::Text>(); }

// The run counters keep their values until the next run starts, so this is the last score.
// A relaunch that opens on the end panel (the game was closed just as a run ended) has no
// counters yet: the record's last score, written with the run's figures before the end
// panel was asked for, is the same number.
void DisplayScoreMenu::onFrame() {
    showNumber(text, Stats::recorded ? Stats::score : store().getInt(keys::prevscore));
}

VORSILT_REGISTER(DisplayScoreMenu);

}  // namespace vorsilt
