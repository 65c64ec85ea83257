#pragma once
// Checking a replay by playing it again: in a fresh world booted on the game's content
// (loadGameContent), so it sits beside the boot rather than in the run's code. The board's
// entries are checked here too, in this process or in one of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "run/board_record.h"

namespace engine {
class Store;
}  // namespace engine

namespace vorsilt::replays {

// What `vorsilt replay --claim-daily` takes for a run that is no daily challenge.
inline constexpr const char* kOrdinaryRun = "ordinary";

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

// Plays every unchecked entry's replay again and marks it. Runs worlds of its own and
// puts class-level state back to its start, so it is called only where no game runs
// (before the window's world plays, after the simulator's last run). Returns how many
// entries it checked.
int checkBoard(engine::Store& store, const std::string& contentDir);
// Checks and shows in processes of their own, so the game being played keeps its state:
// `program replay FILE --content DIR --claim-score N --claim-ship S --claim-daily D`
// checks (exit by CheckExit; a check that dies leaves the entry for the next start), and
// `program play --replay FILE --content DIR` shows.
Viewer processViewer(const std::string& program, const std::string& contentDir);

}  // namespace vorsilt::replays
