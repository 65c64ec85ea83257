#include "run/scores_board.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/overlay.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "run/run_replays.h"

namespace vorsilt {

namespace {
constexpr float kRowHeight = 56;
constexpr float kTop = 230;
}  // namespace

std::string ScoresBoard::markOf(int check) {
    switch (check) {
        case replays::BoardEntry::Verified: return "verified";
        case replays::BoardEntry::Failed: return "did not reproduce";
        case replays::BoardEntry::Refused: return "other version";
        case replays::BoardEntry::NoReplay: return "no replay";
        default: return "checking";
    }
}

void ScoresBoard::onEnable() { build(); }

void ScoresBoard::onFrame() {
    // A check finishing in the background changes the board: show its mark.
    if (store().getString(replays::kBoardKey) != shown_) build();
}

void ScoresBoard::build() {
    shown_ = store().getString(replays::kBoardKey);
    for (engine::Object* row : object().children()) world().destroy(*row);
    const std::vector<replays::BoardEntry> entries = replays::board(store());
    const std::string dir = replays::folder(store());
    if (entries.empty()) {
        engine::overlay::text(object(), "Empty", "No finished runs yet", {0, kTop}, {440, 50}, 30);
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const replays::BoardEntry& e = entries[i];
        const float y = kTop - kRowHeight * static_cast<float>(i);
        engine::Object& row = world().createObject("Row" + std::to_string(i + 1), &object());
        row.addComponent<engine::RectTransform>().anchoredPosition = {0, y};
        const std::string what = std::to_string(i + 1) + ".  " + std::to_string(e.score) + "  " + e.ship +
                                 (e.daily.empty() ? "" : "  daily") + "  " + markOf(e.check);
        engine::Text& label = engine::overlay::text(row, "Label", what, {-60, 0}, {330, kRowHeight - 6}, 24);
        label.alignment = engine::TextAlign::Left;
        const std::string path = dir.empty() || e.replay.empty() ? std::string() : dir + "/" + e.replay;
        engine::Button& watch = engine::overlay::button(row, "Watch", "Watch", {160, 0}, {110, kRowHeight - 10}, [path] {
            std::string why = "this game cannot show replays";
            const replays::Viewer& v = replays::viewer();
            if (path.empty() || !v.watch || !v.watch(path, why)) engine::logLine("replay: cannot show " + path + ": " + why);
        });
        if (engine::Object* l = watch.object().findChild("Label"))
            if (auto* t = l->getComponent<engine::Text>()) t->fontSize = 26;
    }
}

void ScoresBoard::reflect(engine::Reflect<ScoresBoard>&) {}

VORSILT_REGISTER(ScoresBoard);

}  // namespace vorsilt
