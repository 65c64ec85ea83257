#include "run/display_countdown.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/combo_manager.h"

namespace vorsilt {

void DisplayCountdown::onFrame() {
    if (!ComboManager::countdownSet) return;
    // The countdown can dip just below 0 for a frame before the rush takes it over;
    // the number never reads 0.
    int shown = std::max(1, static_cast<int>(std::ceil(ComboManager::countdown)));
    if (auto* t = getComponent<engine::Text>()) t->setText(std::to_string(shown));
}

VORSILT_REGISTER(DisplayCountdown);

}  // namespace vorsilt
