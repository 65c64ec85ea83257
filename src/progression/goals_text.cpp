/*
 * On enabling and on every frame, reads the mission name stored for each slot, finds the child of
 * that name in the mission list and copies its description and reward into the row of the same
 * index. fillRow reports whether that worked, and setText turns the first failure into a log line.
 */
#include "progression/goals_text.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "progression/acheivement.h"
#include "progression/acheivements.h"
#include "run/keys.h"

namespace vorsilt {

namespace {

engine::Text* label(const engine::Object* o) { return o ? o->getComponent<engine::Text>() : nullptr; }

// Written only when it changed: the rows are refreshed every frame.
void show(engine::Text& t, const std::string& s) {
    if (t.text != s) t.setText(s);
}

}  // namespace

void GoalsText::onEnable() { setText(); }
void GoalsText::onFrame() { setText(); }

void GoalsText::setText() {
    for (int n = 0; n < Acheivements::kSlots; ++n) {
        if (fillRow(n)) {
            // A success re-arms the log: a row that fails, recovers and fails again is logged
            // twice.
            reported_[n] = false;
        } else if (!reported_[n]) {
            reported_[n] = true;
            engine::logLine("slow to update missions text");
        }
    }
}

bool GoalsText::fillRow(int n) {
    engine::Object* list = achievements.get();
    if (!list) return false;
    const std::string name = store().getString(keys::missionSlot(n));
    if (name.empty()) return false;
    Acheivement* mission = nullptr;
    // The first child with the name decides. If it has no Acheivement the search still stops, and
    // the row counts as failed.
    for (engine::Object* child : list->children())
        if (child->name == name) {
            mission = child->getComponent<Acheivement>();
            break;
        }
    // The index is tested before child(n) is called: with two rows present, slot 2 fails and the
    // first two still fill.
    if (!mission || n >= object().childCount()) return false;
    engine::Object* row = object().child(n);
    engine::Text* text = label(row);
    engine::Text* reward = row->childCount() > 0 ? label(row->child(0)) : nullptr;
    // Both labels must exist before either is written, so a new description never stands beside an
    // old reward.
    if (!text || !reward) return false;
    show(*text, mission->description);
    show(*reward, std::to_string(mission->reward));
    return true;
}

void GoalsText::reflect(engine::Reflect<GoalsText>& r) { r.field("achievements", &GoalsText::achievements); }

VORSILT_REGISTER(GoalsText);

}  // namespace vorsilt
