/*
 * Polls one stored counter each frame and rewrites the text component only when there is something
 * new to show.
 */
#include "powerups/lifetime_counter_label.h"

#include <string>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void LifetimeCounterLabel::onStart() {
    tmpScore = getComponent<engine::Text>();
    if (!tmpScore) engine::logLine(type().name + " on '" + object().path() + "': no Text; nothing is shown");
}

void LifetimeCounterLabel::onFrame() {
    engine::Text* text = tmpScore.get();
    if (!text) return;  // reported at start
    const int value = store().getInt(key_);
    // An emptied text is written again even if the value is unchanged.
    if (value == 0 || (value == shown_ && !text->getText().empty())) return;
    text->setText(std::to_string(value));
    shown_ = value;
}

}  // namespace vorsilt
