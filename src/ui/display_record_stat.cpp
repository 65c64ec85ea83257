/*
 * Finds the label on enable and passes it to showStat every frame with the record and the key, so
 * a changed value appears without any signal.
 */
#include "ui/display_record_stat.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

void DisplayRecordStat::onEnable() { tmpScore = getComponent<engine::Text>(); }

void DisplayRecordStat::onFrame() { showStat(tmpScore, store(), recordKey, ZeroRule::ShowZero); }

void DisplayRecordStat::reflect(engine::Reflect<DisplayRecordStat>& r) {
    r.field("recordKey", &DisplayRecordStat::recordKey);
}

VORSILT_REGISTER(DisplayRecordStat);

}  // namespace vorsilt
