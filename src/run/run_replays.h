#pragma once
// The game's side of replays: which scene is a run, what a run comes to, where replays
// are kept (<record dir>/replays/, the last 50 runs plus every scores-board entry's and
// each daily best's), the board of best runs and how its entries are checked by playing
// them again, and the daily challenge.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/replay.h"

namespace engine {
class Store;
class World;
}  // namespace engine

namespace vorsilt::replays {

inline constexpr int kKeptRuns = 50;
inline constexpr const char* kDailyShip = "Alpha";

// ---- the scores board ----
// The best finished runs, best first, each with its replay. Kept in the record under
// kBoardKey (one JSON text).
inline constexpr int kBoardSize = 10;
inline constexpr const char* kBoardKey = "scores.board";
struct BoardEntry {
    int64_t score = 0;
    std::string replay;  // file name in folder()
    std::string ship;
    std::string daily;  // the challenge's date, for a daily run
    std::string date;   // the UTC day it was played
    // Refused: made by another game version or on other content, which cannot play it
    // (after an update, say); it proves nothing either way.
    enum Check { Unchecked = 0, Verified = 1, Failed = -1, Refused = -2 } check = Unchecked;
    std::string why;  // why not, for a Failed or Refused entry
};
// What the record holds; an unreadable board reads as empty (and is kept aside when
// next written).
std::vector<BoardEntry> board(const engine::Store& store);
void setBoard(engine::Store& store, const std::vector<BoardEntry>& entries);
// Plays every unchecked entry's replay again and marks it. Runs worlds of its own and
// puts class-level state back to its start, so it is called only where no game runs
// (before the window's world plays, after the simulator's last run). Returns how many
// entries it checked.
int checkBoard(engine::Store& store, const std::string& contentDir);
// Marks the entry whose replay is `file`; false when there is none.
bool markEntry(engine::Store& store, const std::string& file, BoardEntry::Check check, const std::string& why);

// How the front end checks one replay and shows one. Unset: entries wait for checkBoard
// and cannot be watched. `check` returns at once; `poll` (every frame) marks the checks
// that finished and returns how many still run.
struct Viewer {
    std::function<bool(const std::string& path, std::string& why)> watch;
    std::function<void(const std::string& path, const std::string& file)> check;
    std::function<int(engine::Store&)> poll;
};
void setViewer(Viewer viewer);
const Viewer& viewer();
// Checks and shows in processes of their own, so the game being played keeps its state:
// `program replay FILE --content DIR` checks (exit 0 reproduced, 3 differs, 4 refused,
// 1 unreadable; a check that dies leaves the entry for the next start), and
// `program play --replay FILE --content DIR` shows.
Viewer processViewer(const std::string& program, const std::string& contentDir);

// A digest of the content files under `dir` (engine::isContentFile: paths and bytes, in path
// order): exactly what the game loads, so a note beside them changes nothing.
uint64_t contentHash(const std::string& dir);

// The folder replays go to beside the record; empty when the record is in memory.
std::string folder(const engine::Store& store);

// The run's figures, in the order a mismatch is reported: score, time lived, kills by
// kind, diamonds, power-ups, then the rest.
std::vector<engine::ReplayFigure> outcome(engine::World& world, const engine::Replay& started);

// Writes a finished run's replay beside the record, points the record at it when it is
// the board's new best or the day's best challenge run, and deletes what is no longer
// kept. The recorder calls it at the end of every run.
void keep(engine::World& world, const engine::Replay& replay);

// ---- checking a replay ----
struct Verdict {
    enum Kind { Reproduced, Differs, Refused } kind = Refused;
    std::string message;      // what differs or why it was refused
    engine::Replay replayed;  // the run as it went this time
    bool reproduced() const { return kind == Reproduced; }
};
// Plays `replay` headless in a fresh world on the content in `contentDir`. A replay of
// other content or another game version is refused, never played.
Verdict verify(const engine::Replay& replay, const std::string& contentDir);
// The reason a replay cannot be played on this game and content, or empty.
std::string refusal(const engine::Replay& replay, uint64_t contentHash);


// ---- the daily challenge ----
// True for a real calendar date written YYYY-MM-DD.
bool isDate(const std::string& date);
// Today's date in UTC, and the seconds until the next UTC day begins.
std::string todayUtc();
int64_t secondsToNextDay();
// The same for everyone on that date, different on every other; never 0.
uint64_t dailySeed(const std::string& date);
// The next run started is that date's challenge: its seed, the daily ship, no upgrades.
void armDaily(const std::string& date);
bool dailyArmed();
std::string dailyBestKey(const std::string& date);    // best score of the day
std::string dailyReplayKey(const std::string& date);  // file name of that best run's replay
// A daily run swaps the ship and upgrades out of the record for its length; puts them
// back if a run was cut short before it could (a crash).
void restoreAfterDaily(engine::Store& store);

}  // namespace vorsilt::replays
