/*
 * Keeps the scores board as one JSON text in the store. Each change reads the whole list through
 * board(), edits it in memory and writes it back through setBoard(), so a row board() skips is
 * absent from the next write. A run enters through enterBoard() as Unchecked or NoReplay, and the
 * mark functions later record how its check went. The front end's viewer sits in a world system,
 * whose update lets finished checks report into that world's store.
 */
#include "run/board_record.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/replay.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "run/daily_challenge.h"
#include "run/replay_files.h"

namespace vorsilt::replays {

namespace {

// The rows a check of `claim` speaks for: the same replay, showing the same, unmarked.
bool sameClaim(const BoardEntry& row, const BoardEntry& claim) {
    // The date is left out of the comparison because claimOf() does not fill it.
    return row.replay == claim.replay && row.score == claim.score && row.ship == claim.ship &&
           row.daily == claim.daily;
}

// Marks every row `which` picks; false when it picks none.
template <class Which>
bool markRows(engine::Store& store, Which which, BoardEntry::Check check, const std::string& why) {
    std::vector<BoardEntry> entries = board(store);
    bool found = false;
    for (BoardEntry& e : entries)
        if (which(e)) {
            e.check = check;
            // Marking a row Verified or Unchecked also clears the reason left by an earlier mark.
            e.why = check == BoardEntry::Failed || check == BoardEntry::Refused ? why : std::string();
            found = true;
        }
    // With no row picked nothing is written, so the stored text stays as it was.
    if (found) setBoard(store, entries);
    return found;
}

// Holds the world's viewer, and lets the front end's checks report back while the game runs.
class BoardChecks final : public engine::WorldSystem {
public:
    explicit BoardChecks(engine::World&) {}
    void update(engine::World& world) override {
        // An unset poll has to be skipped: calling an empty std::function throws.
        if (viewer.poll) viewer.poll(world.store());
    }
    Viewer viewer;
};
VORSILT_WORLD_MODULE(1001, BoardChecks);

}  // namespace

std::vector<BoardEntry> board(const engine::Store& store) {
    std::vector<BoardEntry> out;
    // With exceptions off, bad JSON parses to a discarded value, which is no array and so reads as
    // an empty board.
    const nlohmann::json rows = nlohmann::json::parse(store.getString(kBoardKey, "[]"), nullptr, false);
    if (!rows.is_array()) return out;
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("score") || !row["score"].is_number_integer() ||
            !row.contains("replay") || !row["replay"].is_string())
            continue;  // a row that cannot be read
        const int check = row.contains("check") && row["check"].is_number_integer() ? row["check"].get<int>() : 0;
        // Both parts must hold: a row with check -3 that still names a replay must pass the run
        // number test, and then loads as Unchecked.
        const bool noReplay = check == BoardEntry::NoReplay && row["replay"].get<std::string>().empty();
        if (!noReplay && runNumber(row["replay"]) < 0) continue;  // names anything but a run's replay
        BoardEntry e;
        e.score = row["score"].get<int64_t>();
        e.replay = row["replay"];
        auto text = [&row](const char* k) {
            return row.contains(k) && row[k].is_string() ? row[k].get<std::string>() : std::string();
        };
        e.ship = text("ship");
        e.daily = text("daily");
        e.date = text("date");
        e.why = text("why");
        // An unknown number, say 7, falls through to Unchecked.
        e.check = noReplay      ? BoardEntry::NoReplay
                  : check == 1    ? BoardEntry::Verified
                  : check == -1 ? BoardEntry::Failed
                  : check == -2 ? BoardEntry::Refused
                                : BoardEntry::Unchecked;
        out.push_back(std::move(e));
        // Skipped rows do not count towards the limit. Nothing is sorted here: the stored order is
        // the ranking.
        if (out.size() >= static_cast<size_t>(kBoardSize)) break;
    }
    return out;
}

void setBoard(engine::Store& store, const std::vector<BoardEntry>& entries) {
    // The unreadable text must be copied before the write below replaces it.
    if (store.hasKey(kBoardKey) &&
        !nlohmann::json::parse(store.getString(kBoardKey), nullptr, false).is_array()) {
        engine::logLine(std::string("record: the scores board cannot be read; kept as ") + kBoardKey + ".damaged");
        store.setString(std::string(kBoardKey) + ".damaged", store.getString(kBoardKey));
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const BoardEntry& e : entries) {
        nlohmann::json row{{"score", e.score}, {"replay", e.replay}, {"ship", e.ship}, {"date", e.date},
                           {"check", static_cast<int>(e.check)}};
        if (!e.daily.empty()) row["daily"] = e.daily;
        if (!e.why.empty()) row["why"] = e.why;
        rows.push_back(std::move(row));
    }
    // A reason may quote a path in any bytes: kept, never thrown over.
    store.setString(kBoardKey, rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool markEntry(engine::Store& store, const std::string& file, BoardEntry::Check check, const std::string& why) {
    return markRows(store, [&file](const BoardEntry& e) { return e.replay == file; }, check, why);
}

BoardEntry claimOf(int64_t score, const std::string& file, const engine::Replay& replay) {
    BoardEntry e;
    e.score = score;
    e.replay = file;
    e.ship = replay.ship;
    e.daily = replay.daily;
    return e;
}

void markClaim(engine::Store& store, const BoardEntry& claim, BoardEntry::Check check, const std::string& why) {
    // Rows already marked keep their result, even when the claim matches.
    markRows(store, [&claim](const BoardEntry& e) { return e.check == BoardEntry::Unchecked && sameClaim(e, claim); },
             check, why);
}

bool enterBoard(engine::Store& store, int64_t score, const std::string& file, const engine::Replay& replay) {
    std::vector<BoardEntry> entries = board(store);
    // Finds the first strictly lower score: with 900, 700, 700, 500 on the board, a new 700 goes
    // in just before the 500.
    auto at = std::find_if(entries.begin(), entries.end(), [score](const BoardEntry& e) { return e.score < score; });
    if (at == entries.end() && entries.size() >= static_cast<size_t>(kBoardSize)) return false;
    BoardEntry e = claimOf(score, file, replay);
    e.date = todayUtc();
    // board() exempts an empty replay name from the run number test only under this mark.
    if (file.empty()) e.check = BoardEntry::NoReplay;
    entries.insert(at, std::move(e));
    // A full board briefly holds eleven entries, and the lowest drops off the end.
    if (entries.size() > static_cast<size_t>(kBoardSize)) entries.resize(kBoardSize);
    setBoard(store, entries);
    return true;
}

void setViewer(engine::World& world, Viewer viewer) {
    if (auto* checks = world.system<BoardChecks>()) checks->viewer = std::move(viewer);
}

const Viewer& viewer(engine::World& world) {
    // Static, so the reference returned for a world without the system stays valid.
    static const Viewer none;
    const auto* checks = world.system<BoardChecks>();
    return checks ? checks->viewer : none;
}

}  // namespace vorsilt::replays
