/*
 * Counts presses, erases the store when the count reaches the threshold, and keeps an optional
 * label in step with the count. Each press logs the count first and refreshes the label last, so
 * the label also reports the wipe.
 */
#include "ui/reset_button.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/render_model.h"
#include "run/keys.h"
#include "run/shake_behavior.h"
#include "ui/comfort_settings.h"
#include "ui/vibrate.h"

namespace vorsilt {

void ResetButton::reflect(engine::Reflect<ResetButton>& r) {
    r.field("label", &ResetButton::label).field("pressTexts", &ResetButton::pressTexts).method("Reset", &ResetButton::Reset);
}

void ResetButton::onEnable() {
    count = 0;
    showCount();
}

void ResetButton::onDisable() { count = 0; }

void ResetButton::Reset() {
    ++count;
    engine::logLine(std::to_string(count));
    // The count is not cleared by the wipe, so a fourth press in the same showing wipes again.
    if (count >= kPressesToReset) {
        engine::Store& s = store();
        s.deleteAll();
        // Has to follow deleteAll, which would take the new balance with it.
        s.setInt(keys::currency, kCurrencyAfterReset);
        // Progress goes; what a player needs to play safely stays.
        ComfortSettings::keepIn(s);
        ShakeBehavior::TriggerShake();
        Vibrate::VibrateIfOn();  // the key went with the record, so this stays still
        ShakeBehavior::TriggerShake();
    }
    showCount();
}

void ResetButton::showCount() {
    if (!label || pressTexts.empty()) return;
    // Held within the list: with four texts a count of 5 shows entry 3. The empty check above
    // keeps size() - 1 from wrapping round.
    const size_t i = std::min(static_cast<size_t>(std::max(count, 0)), pressTexts.size() - 1);
    label->setText(pressTexts[i]);
}

VORSILT_REGISTER(ResetButton);

}  // namespace vorsilt
