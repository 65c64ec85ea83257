#pragma once
// The scores board: the best finished runs, best first, each with its replay, kept in the
// record under kBoardKey (one JSON text), and the front end's way to check and show them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
struct Replay;
class Store;
class World;
}  // namespace engine

namespace vorsilt::replays {

inline constexpr int kBoardSize = 10;
inline constexpr const char* kBoardKey = "scores.board";
struct BoardEntry {
    int64_t score = 0;
    std::string replay;  // file name in folder(); empty for NoReplay
    std::string ship;
    std::string daily;  // the challenge's date, for a daily run
    std::string date;   // the UTC day it was played
    // Refused: made by another game version or on other content, which cannot play it
    // (after an update, say); it proves nothing either way.
    // NoReplay: the run's replay could not be written (a full disk, say); the entry
    // stays, with nothing to check it by.
    enum Check { Unchecked = 0, Verified = 1, Failed = -1, Refused = -2, NoReplay = -3 } check = Unchecked;
    std::string why;  // why not, for a Failed or Refused entry
};
// What the record holds; an unreadable board reads as empty (and is kept aside when
// next written).
std::vector<BoardEntry> board(const engine::Store& store);
void setBoard(engine::Store& store, const std::vector<BoardEntry>& entries);
// Marks the entry whose replay is `file`; false when there is none.
bool markEntry(engine::Store& store, const std::string& file, BoardEntry::Check check, const std::string& why);

// What a new board entry shows: its check certifies exactly that.
BoardEntry claimOf(int64_t score, const std::string& file, const engine::Replay& replay);
// Marks the unchecked rows a check of `claim` speaks for: the same replay, showing the same.
void markClaim(engine::Store& store, const BoardEntry& claim, BoardEntry::Check check, const std::string& why);
// Puts a run on the board when it beats the last entry (or the board has room); ties go
// after the older runs. False when it did not make the board.
bool enterBoard(engine::Store& store, int64_t score, const std::string& file, const engine::Replay& replay);

// How the front end checks one replay and shows one. Unset: entries wait for checkBoard
// and cannot be watched. `check` returns at once; `poll` (every frame) marks the checks
// that finished and returns how many still run.
struct Viewer {
    std::function<bool(const std::string& path, std::string& why)> watch;
    // Checks the replay at `path` against what `entry` shows beside it.
    std::function<void(const std::string& path, const BoardEntry& entry)> check;
    std::function<int(engine::Store&)> poll;
};
// Each world has its own: a viewer set on one is never asked about another's runs.
void setViewer(engine::World& world, Viewer viewer);
const Viewer& viewer(engine::World& world);

}  // namespace vorsilt::replays
