/*
 * Refreshes a label from the store every frame; the label is looked up on enable, so that has to
 * come before the first frame.
 */
#include "ui/lifetime_stat_display.h"

#include "platform/render_model.h"
#include "platform/store.h"
#include "run/hud_text.h"

namespace vorsilt {

void showStat(const engine::Handle<engine::Text>& label, const engine::Store& store, std::string_view key, ZeroRule rule) {
    int value = store.getInt(key);
    // Stays true for ShowZero, which neither test below touches.
    bool write = true;
    if (rule == ZeroRule::KeepDesignedText) write = value != 0;
    if (rule == ZeroRule::OnceKeyExists) write = store.hasKey(key);
    if (write) showNumber(label, value);
}

void LifetimeStatDisplay::onEnable() { tmpScore = getComponent<engine::Text>(); }

void LifetimeStatDisplay::onFrame() { showStat(tmpScore, store(), key_, rule_); }

}  // namespace vorsilt
