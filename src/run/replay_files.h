#pragma once
// The game's side of recording runs: which scene is a run, what a run comes to, and where
// replays are kept (<record dir>/replays/, the last 50 runs plus every scores-board entry's,
// each daily best's and each one still waiting for the online service).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replay.h"

namespace engine {
class Store;
class World;
}  // namespace engine

namespace vorsilt::replays {

inline constexpr int kKeptRuns = 50;

// The folder replays go to beside the record; empty when the record is in memory.
std::string folder(const engine::Store& store);
// The run number in "run-000042.vrpl", or -1 for any other name.
long long runNumber(const std::string& name);

// The value the run's start record holds under `key`, or nullptr; and a whole number's
// value (0 for none, or a value of another type).
const engine::StoreValue* startValue(const engine::Replay& replay, std::string_view key);
int startInt(const engine::Replay& replay, std::string_view key);

// The run's figures, in the order a mismatch is reported: score, time lived, kills by
// kind, diamonds, power-ups, then the rest.
std::vector<engine::ReplayFigure> outcome(engine::World& world, const engine::Replay& started);

// Writes a finished run's replay beside the record, points the record at it when it is
// the board's new best or the day's best challenge run, and deletes what is no longer
// kept. The recorder calls it at the end of every run. A replay that cannot be written
// is said (the log, and the record's notice for the player: Store::setFileError); the
// run still makes the board, as NoReplay.
void keep(engine::World& world, const engine::Replay& replay);

}  // namespace vorsilt::replays
