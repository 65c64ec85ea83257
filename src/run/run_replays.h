#pragma once
// The game's side of replays: which scene is a run, what a run comes to, where replays
// are kept (<record dir>/replays/, the last 50 runs plus the best score's and each
// daily best's), how one is checked by playing it again, and the daily challenge.
#include <cstdint>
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
// The leaderboard a run's score goes to, and the record keys of its best run's replay.
inline constexpr const char* kLeaderboard = "High Scores";
std::string bestReplayKey();    // file name of the best score's replay
std::string bestVerifiedKey();  // 1 reproduced, -1 did not, absent not yet checked

// A digest of every file under `dir` (paths and bytes, in path order).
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

// Checks the best score's replay if that has not been done yet and marks the result
// in the record. Returns false when there was nothing to check.
bool verifyBest(engine::Store& store, const std::string& contentDir);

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
