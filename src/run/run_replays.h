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
// What `vorsilt replay --claim-daily` takes for a run that is no daily challenge.
inline constexpr const char* kOrdinaryRun = "ordinary";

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
    // Checks the replay at `path` against what `entry` shows beside it.
    std::function<void(const std::string& path, const BoardEntry& entry)> check;
    std::function<int(engine::Store&)> poll;
};
void setViewer(Viewer viewer);
const Viewer& viewer();
// Checks and shows in processes of their own, so the game being played keeps its state:
// `program replay FILE --content DIR --claim-score N --claim-ship S --claim-daily D`
// checks (exit by CheckExit; a check that dies leaves the entry for the next start), and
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
// What a reproduced replay certifies: the run as it went when played again.
struct Certified {
    std::string ship;
    std::string daily;  // the challenge's date; empty for an ordinary run
    int64_t score = 0;
    int64_t timeLived = 0;
    int64_t diamondsCollected = 0;
    uint64_t frames = 0;
    double seconds = 0;  // real time played
    bool ended = false;  // the run ended by itself (a board entry's must)
    std::vector<engine::ReplayFigure> figures;  // every figure, as outcome() orders them
};
struct Verdict {
    // Reproduced: played again to the same figures and world, within the game's rules.
    // Differs: it does not (which figure, or which rule its claims break). Refused: made
    // by another game version or on other content, which cannot play it. Damaged: the
    // file cannot be read, or its state is none a real run has.
    enum Kind { Reproduced, Differs, Refused, Damaged } kind = Refused;
    std::string message;      // what differs, or why it was refused or cannot be read
    engine::Replay replayed;  // the run as it went this time
    Certified certified;      // filled when reproduced
    bool reproduced() const { return kind == Reproduced; }
};
// How `vorsilt replay` exits, and how the window reads a check's end (2 is a usage error).
enum class CheckExit : int { Reproduced = 0, Damaged = 1, Differs = 3, Refused = 4 };
CheckExit exitCodeOf(Verdict::Kind kind);
// "reproduced", "differs", "refused", "damaged".
const char* verdictName(Verdict::Kind kind);

// Plays `replay` headless in a fresh world on the content in `contentDir`, within a budget
// of frames and time set by the run's own length. A replay of other content or another
// game version is refused, never played; one whose claims break the game's rules (the
// ship, the daily challenge, a start record no player could have) differs, unplayed.
Verdict verify(const engine::Replay& replay, const std::string& contentDir);
// Reads the file at `path` and verifies it; a file that cannot be read is damaged.
Verdict check(const std::string& path, const std::string& contentDir);
// The reason a replay cannot be played on this game and content, or empty.
std::string refusal(const engine::Replay& replay, uint64_t contentHash);
// The first rule of the game a replay's claims break ("ship: ...", "daily: ...",
// "record: ..."), or empty: the ship claimed is the one the record flies, and one a
// player can fly; a daily run has its day's seed, the daily ship and no upgrades; every
// upgrade in the start record is one the workshop can sell, at odds it sells.
std::string ruleBreak(const engine::Replay& replay);
// What a board entry shows that a verdict's certified run is not ("score: the board
// shows 999999, the replay certifies 1649"), or empty.
std::string claimMismatch(const BoardEntry& entry, const Certified& certified);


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
