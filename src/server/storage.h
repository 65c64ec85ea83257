#pragma once
// What the server keeps, on either backend: players (a hash of their secret, never the
// secret), their achievements, every accepted run with its replay, the boards (each
// player's best verified run per board) and the transfer codes. One schema with numbered
// migrations; plain SQL that both backends run as it stands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db.h"

namespace vorsilt::server {

inline constexpr const char* kConnectAchievement = "Connect Play Services";
inline constexpr const char* kScoreAchievement = "Score over 1000 Points";
inline constexpr int64_t kScoreAchievementAbove = 1000;

struct Player {
    std::string id, name;
};

// A run as the checker certified it. Nothing here comes from the client's word.
struct CheckedRun {
    std::string hash;      // SHA-256 of the replay's bytes (the idempotency key)
    std::string identity;  // SHA-256 of what made the run (seed, challenge, inputs), whatever else the file says
    int64_t score = 0;
    std::string ship, daily;
};

struct RunAnswer {
    bool accepted = false;
    int64_t score = 0;
    std::vector<std::string> boards;
    std::string reason;  // when refused
};

struct BoardEntry {
    int64_t rank = 0;
    std::string player, name;
    int64_t score = 0;
    std::string date, replay;
};

class Storage {
public:
    explicit Storage(Database& db) : db_(db) {}
    // Brings the schema to the newest version; safe with several servers starting at once.
    void migrate();
    int schemaVersion();

    // Creating a player is its first sign-in, which unlocks "Connect Play Services".
    void createPlayer(const std::string& id, const std::string& secretHash, int64_t nowMs);
    std::optional<Player> playerBySecret(const std::string& secretHash);
    void setName(const std::string& player, const std::string& name);
    // (name, unlocked at, ms since the epoch), oldest first.
    std::vector<std::pair<std::string, int64_t>> achievements(const std::string& player);

    // The answer already given to this player for these bytes, or nothing.
    std::optional<RunAnswer> knownRun(const std::string& player, const std::string& hash);
    // Stores the run and puts it on `boards` where it is the player's best; all in one
    // transaction, so once this returns the run is on disk. A run whose identity another
    // player already submitted is refused ("another player's run"); the same player's is
    // the earlier answer again.
    RunAnswer commitRun(const std::string& player, const CheckedRun& run, const std::string& bytes,
                        const std::vector<std::string>& boards, const std::string& day, int64_t nowMs);
    std::optional<std::string> replay(const std::string& hash);

    std::vector<BoardEntry> top(const std::string& board, int limit);
    // The entries around the player's (half above), or empty when the player has none.
    std::vector<BoardEntry> around(const std::string& board, const std::string& player, int limit);
    int64_t boardSize(const std::string& board);

    // One code a player at a time: a new one replaces the last.
    void putTransfer(const std::string& codeHash, const std::string& player, const std::string& record,
                     int64_t expiresMs, int64_t nowMs);
    // The record, once; nothing for an unknown, used or expired code.
    std::optional<std::string> redeemTransfer(const std::string& codeHash, int64_t nowMs);

    // For benchmarks: fills an empty board with `n` made-up players' entries.
    void fillBoard(const std::string& board, int64_t n, uint64_t seed);

private:
    template <class F>
    auto transaction(F&& body);
    void ranked(Connection& c, const std::string& board, std::vector<BoardEntry>& entries);
    Database& db_;
};

// Boards a run goes on: "high-scores", the ISO week's "high-scores-2027-W01" and, for a
// challenge run of `day` or the day before, "daily-<its date>".
std::vector<std::string> boardsFor(const std::string& day, const std::string& daily);
std::string isoWeek(const std::string& day);  // "2027-01-03" -> "2026-W53"
bool isBoardName(const std::string& board);
// The UTC date (YYYY-MM-DD) of a time in ms since the epoch.
std::string utcDay(int64_t ms);

}  // namespace vorsilt::server
