#include "server/storage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "server/crypto.h"

namespace vorsilt::server {

namespace {

// ---- the schema, one numbered step at a time; a step once shipped never changes ----
// {blob} is the one word the backends spell differently.
const std::vector<std::vector<std::string>> kMigrations = {
    {
        "CREATE TABLE players (id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT NULL,"
        " created BIGINT NOT NULL, runs BIGINT NOT NULL)",
        "CREATE UNIQUE INDEX players_secret ON players (secret_hash)",
        "CREATE TABLE achievements (player TEXT NOT NULL REFERENCES players (id), name TEXT NOT NULL,"
        " unlocked BIGINT NOT NULL, PRIMARY KEY (player, name))",
        "CREATE TABLE runs (hash TEXT PRIMARY KEY, identity TEXT NOT NULL, player TEXT NOT NULL REFERENCES players (id),"
        " score BIGINT NOT NULL, ship TEXT NOT NULL, daily TEXT NOT NULL, day TEXT NOT NULL, accepted BIGINT NOT NULL,"
        " boards TEXT NOT NULL, bytes {blob} NOT NULL)",
        "CREATE UNIQUE INDEX runs_identity ON runs (identity)",
        "CREATE INDEX runs_day ON runs (day)",
        // neg is -score, so one ascending key (neg, at, player) orders a board best first,
        // earlier first among equals, and row-value comparisons walk it from any entry.
        "CREATE TABLE entries (board TEXT NOT NULL, player TEXT NOT NULL, neg BIGINT NOT NULL, at BIGINT NOT NULL,"
        " day TEXT NOT NULL, run TEXT NOT NULL, PRIMARY KEY (board, player))",
        "CREATE INDEX entries_order ON entries (board, neg, at, player)",
        // How many entries each board has at each score, and in each band of 1024 scores:
        // an exact rank sums at most a few thousand of these rows, however long the board.
        "CREATE TABLE board_scores (board TEXT NOT NULL, score BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, score))",
        "CREATE TABLE board_bands (board TEXT NOT NULL, band BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, band))",
        "CREATE TABLE transfers (code_hash TEXT PRIMARY KEY, player TEXT NOT NULL, record {blob} NOT NULL,"
        " expires BIGINT NOT NULL)",
        "CREATE INDEX transfers_player ON transfers (player)",
    },
};

constexpr int64_t kBand = 1024;
int64_t bandOf(int64_t score) { return score >= 0 ? score / kBand : -1 - (-score - 1) / kBand; }

std::string spelled(const std::string& sql, const std::string& dialect) {
    std::string out = sql;
    const std::string word = "{blob}";
    for (std::size_t at; (at = out.find(word)) != std::string::npos;)
        out.replace(at, word.size(), dialect == "postgresql" ? "BYTEA" : "BLOB");
    return out;
}

const char* kEntryColumns =
    "SELECT e.player, p.name, -e.neg, e.day, e.run, e.at FROM entries e JOIN players p ON p.id = e.player ";

BoardEntry entryOf(const Row& r) {
    BoardEntry e;
    e.player = r.text(0);
    e.name = r.text(1);
    e.score = r.integer(2);
    e.date = r.text(3);
    e.replay = r.text(4);
    return e;
}

// Civil dates as days since 1970-01-01 (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}
bool parseDay(const std::string& day, int64_t& days) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return false;
    days = daysFromCivil(y, m, d);
    int64_t yy;
    unsigned mm, dd;
    civilFromDays(days, yy, mm, dd);
    return yy == y && mm == m && dd == d;
}
std::string dayText(int64_t days) {
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[48];  // room for any int and unsigned, so -O3 sees no truncation
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(y), m, d);
    return buf;
}

}  // namespace

// ---- dates and board names ----

std::string utcDay(int64_t ms) { return dayText((ms >= 0 ? ms : ms - 86399999) / 86400000); }

std::string isoWeek(const std::string& day) {
    int64_t days = 0;
    if (!parseDay(day, days)) return "";
    const int64_t weekday = ((days % 7) + 7 + 3) % 7 + 1;  // 1970-01-01 was a Thursday; Monday is 1
    const int64_t thursday = days + 4 - weekday;
    int64_t y;
    unsigned m, d;
    civilFromDays(thursday, y, m, d);
    const int64_t week = (thursday - daysFromCivil(y, 1, 1)) / 7 + 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-W%02d", static_cast<int>(y), static_cast<int>(week));
    return buf;
}

std::vector<std::string> boardsFor(const std::string& day, const std::string& daily) {
    std::vector<std::string> boards = {"high-scores", "high-scores-" + isoWeek(day)};
    // A challenge is the same for everyone on its day; one played ahead of its day (its seed
    // is no secret) or long after it does not go on that day's board. The day before is
    // still taken, for runs that waited offline over midnight.
    int64_t today = 0, played = 0;
    if (!daily.empty() && parseDay(day, today) && parseDay(daily, played) && played <= today && played >= today - 1)
        boards.push_back("daily-" + daily);
    return boards;
}

bool isBoardName(const std::string& board) {
    if (board == "high-scores") return true;
    int64_t days = 0;
    if (board.rfind("daily-", 0) == 0) return parseDay(board.substr(6), days);
    if (board.rfind("high-scores-", 0) != 0) return false;
    const std::string week = board.substr(12);  // 2027-W01
    int y = 0, w = 0;
    char tail = 0;
    if (week.size() != 8 || std::sscanf(week.c_str(), "%4d-W%2d%c", &y, &w, &tail) != 2 || w < 1 || w > 53)
        return false;
    // The Thursday of week w falls in year y for every real week.
    const int64_t jan4 = daysFromCivil(y, 1, 4);
    const int64_t monday1 = jan4 - (((jan4 % 7) + 7 + 3) % 7);
    return isoWeek(dayText(monday1 + 7 * (w - 1) + 3)) == week;
}

// ---- transactions ----

template <class F>
auto Storage::transaction(F&& body) {
    // Two writers that met are tried again; anything else is the caller's to answer.
    for (int attempt = 0;; ++attempt) {
        auto c = db_.lease();
        try {
            c->begin();
            auto result = body(*c);
            c->commit();
            return result;
        } catch (const DbConflict&) {
            c->rollback();
            if (attempt >= 8) throw;
        } catch (...) {
            c->rollback();
            throw;
        }
    }
}

void Storage::migrate() {
    {
        auto c = db_.lease();
        c->exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied BIGINT NOT NULL)");
    }
    transaction([&](Connection& c) {
        if (c.dialect() == "postgresql") c.exec("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
        const auto rows = c.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        for (int64_t v = rows.at(0).integer(0); v < static_cast<int64_t>(kMigrations.size()); ++v) {
            for (const std::string& sql : kMigrations[v]) c.exec(spelled(sql, c.dialect()));
            c.exec("INSERT INTO schema_migrations (version, applied) VALUES (?, 0)", {v + 1});
        }
        return 0;
    });
}

int Storage::schemaVersion() {
    auto c = db_.lease();
    return static_cast<int>(c->query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").at(0).integer(0));
}

// ---- players ----

void Storage::createPlayer(const std::string& id, const std::string& secretHash, int64_t nowMs) {
    transaction([&](Connection& c) {
        c.exec("INSERT INTO players (id, secret_hash, name, created, runs) VALUES (?, ?, '', ?, 0)",
               {id, secretHash, nowMs});
        // Creating the player is the sign-in exchange; its first one connects the service.
        c.exec("INSERT INTO achievements (player, name, unlocked) VALUES (?, ?, ?)",
               {id, std::string(kConnectAchievement), nowMs});
        return 0;
    });
}

std::optional<Player> Storage::playerBySecret(const std::string& secretHash) {
    auto c = db_.lease();
    const auto rows = c->query("SELECT id, name, secret_hash FROM players WHERE secret_hash = ?", {secretHash});
    // The index found the row by the digest; the digest is compared again without an early
    // exit, so the time taken says nothing about how close a guess came.
    if (rows.empty() || !equalConstantTime(rows[0].text(2), secretHash)) return std::nullopt;
    return Player{rows[0].text(0), rows[0].text(1)};
}

void Storage::setName(const std::string& player, const std::string& name) {
    auto c = db_.lease();
    c->exec("UPDATE players SET name = ? WHERE id = ?", {name, player});
}

std::vector<std::pair<std::string, int64_t>> Storage::achievements(const std::string& player) {
    auto c = db_.lease();
    std::vector<std::pair<std::string, int64_t>> out;
    for (const Row& r : c->query("SELECT name, unlocked FROM achievements WHERE player = ? ORDER BY unlocked, name",
                                 {player}))
        out.emplace_back(r.text(0), r.integer(1));
    return out;
}

// ---- runs ----

namespace {

RunAnswer answerOf(const Row& r) {
    RunAnswer a;
    a.accepted = true;
    a.score = r.integer(1);
    for (const auto& b : nlohmann::json::parse(r.text(2), nullptr, false)) a.boards.push_back(b.get<std::string>());
    return a;
}

}  // namespace

std::optional<RunAnswer> Storage::knownRun(const std::string& player, const std::string& hash) {
    auto c = db_.lease();
    const auto rows = c->query("SELECT player, score, boards FROM runs WHERE hash = ?", {hash});
    if (rows.empty() || rows[0].text(0) != player) return std::nullopt;
    return answerOf(rows[0]);
}

RunAnswer Storage::commitRun(const std::string& player, const CheckedRun& run, const std::string& bytes,
                             const std::vector<std::string>& boards, const std::string& day, int64_t nowMs) {
    return transaction([&](Connection& c) {
        // Takes the player's row first, so one player's submissions commit one at a time and
        // each reads the best its predecessor left.
        c.exec("UPDATE players SET runs = runs + 1 WHERE id = ?", {player});
        const auto seen =
            c.query("SELECT player, score, boards FROM runs WHERE hash = ? OR identity = ?", {run.hash, run.identity});
        if (!seen.empty()) {
            if (seen[0].text(0) == player) return answerOf(seen[0]);
            RunAnswer refused;
            refused.reason = "another player's run";
            return refused;
        }
        RunAnswer a;
        a.accepted = true;
        a.score = run.score;
        a.boards = boards;
        c.exec("INSERT INTO runs (hash, identity, player, score, ship, daily, day, accepted, boards, bytes)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {run.hash, run.identity, player, run.score, run.ship, run.daily, day, nowMs,
                nlohmann::json(boards).dump(), Blob{bytes}});
        // Counts change in one order (board, score) in every transaction, so two never wait
        // on each other in a circle.
        std::map<std::pair<std::string, int64_t>, int64_t> counts;
        for (const std::string& board : boards) {
            const auto old = c.query("SELECT -neg FROM entries WHERE board = ? AND player = ?", {board, player});
            if (!old.empty() && old[0].integer(0) >= run.score) continue;
            if (!old.empty()) --counts[{board, old[0].integer(0)}];
            ++counts[{board, run.score}];
            c.exec("INSERT INTO entries (board, player, neg, at, day, run) VALUES (?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT (board, player) DO UPDATE SET neg = excluded.neg, at = excluded.at,"
                   " day = excluded.day, run = excluded.run",
                   {board, player, -run.score, nowMs, day, run.hash});
        }
        std::map<std::pair<std::string, int64_t>, int64_t> bands;
        for (const auto& [key, n] : counts) {
            if (n == 0) continue;
            bands[{key.first, bandOf(key.second)}] += n;
            c.exec("INSERT INTO board_scores (board, score, n) VALUES (?, ?, ?)"
                   " ON CONFLICT (board, score) DO UPDATE SET n = board_scores.n + excluded.n",
                   {key.first, key.second, n});
        }
        for (const auto& [key, n] : bands)
            if (n != 0)
                c.exec("INSERT INTO board_bands (board, band, n) VALUES (?, ?, ?)"
                       " ON CONFLICT (board, band) DO UPDATE SET n = board_bands.n + excluded.n",
                       {key.first, key.second, n});
        // The achievement comes from the replayed score, never from the client.
        if (run.score > kScoreAchievementAbove)
            c.exec("INSERT INTO achievements (player, name, unlocked) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
                   {player, std::string(kScoreAchievement), nowMs});
        return a;
    });
}

std::optional<std::string> Storage::replay(const std::string& hash) {
    auto c = db_.lease();
    const auto rows = c->query("SELECT bytes FROM runs WHERE hash = ?", {hash});
    if (rows.empty()) return std::nullopt;
    return rows[0].text(0);
}

// ---- boards ----

void Storage::ranked(Connection& c, const std::string& board, std::vector<BoardEntry>& entries) {
    if (entries.empty()) return;
    // A window of the board is contiguous, so every score between its best and its worst
    // that is on the board at all is in the window: a rank is the entries in the bands
    // above, the scores above in the top band, and the window's own scores above.
    const int64_t best = entries.front().score, worst = entries.back().score;
    const int64_t band = bandOf(best);
    int64_t above =
        c.query("SELECT COALESCE(SUM(n), 0) FROM board_bands WHERE board = ? AND band > ?", {board, band})
            .at(0)
            .integer(0);
    above += c.query("SELECT COALESCE(SUM(n), 0) FROM board_scores WHERE board = ? AND score > ? AND score < ?",
                     {board, best, (band + 1) * kBand})
                 .at(0)
                 .integer(0);
    const auto counts = c.query(
        "SELECT score, n FROM board_scores WHERE board = ? AND score >= ? AND score <= ? ORDER BY score DESC",
        {board, worst, best});
    std::size_t at = 0;
    for (BoardEntry& e : entries) {
        while (at < counts.size() && counts[at].integer(0) > e.score) above += counts[at++].integer(1);
        e.rank = above + 1;
    }
}

std::vector<BoardEntry> Storage::top(const std::string& board, int limit) {
    auto c = db_.lease();
    std::vector<BoardEntry> out;
    for (const Row& r : c->query(std::string(kEntryColumns) + "WHERE e.board = ? ORDER BY e.neg, e.at, e.player LIMIT ?",
                                 {board, int64_t(limit)}))
        out.push_back(entryOf(r));
    ranked(*c, board, out);
    return out;
}

std::vector<BoardEntry> Storage::around(const std::string& board, const std::string& player, int limit) {
    auto c = db_.lease();
    const auto me = c->query("SELECT neg, at FROM entries WHERE board = ? AND player = ?", {board, player});
    if (me.empty()) return {};
    const std::vector<Value> key = {board, me[0].integer(0), me[0].integer(1), player};
    const int64_t up = limit / 2;
    std::vector<BoardEntry> out;
    for (const Row& r :
         c->query(std::string(kEntryColumns) +
                      "WHERE e.board = ? AND (e.neg, e.at, e.player) < (?, ?, ?) "
                      "ORDER BY e.neg DESC, e.at DESC, e.player DESC LIMIT ?",
                  {key[0], key[1], key[2], key[3], up}))
        out.push_back(entryOf(r));
    std::reverse(out.begin(), out.end());
    for (const Row& r : c->query(std::string(kEntryColumns) +
                                     "WHERE e.board = ? AND (e.neg, e.at, e.player) >= (?, ?, ?) "
                                     "ORDER BY e.neg, e.at, e.player LIMIT ?",
                                 {key[0], key[1], key[2], key[3], int64_t(limit) - int64_t(out.size())}))
        out.push_back(entryOf(r));
    ranked(*c, board, out);
    return out;
}

int64_t Storage::boardSize(const std::string& board) {
    auto c = db_.lease();
    return c->query("SELECT COALESCE(SUM(n), 0) FROM board_bands WHERE board = ?", {board}).at(0).integer(0);
}

// ---- moving progress ----

void Storage::putTransfer(const std::string& codeHash, const std::string& player, const std::string& record,
                          int64_t expiresMs, int64_t nowMs) {
    transaction([&](Connection& c) {
        c.exec("DELETE FROM transfers WHERE expires <= ? OR player = ?", {nowMs, player});
        c.exec("INSERT INTO transfers (code_hash, player, record, expires) VALUES (?, ?, ?, ?)",
               {codeHash, player, Blob{record}, expiresMs});
        return 0;
    });
}

std::optional<std::string> Storage::redeemTransfer(const std::string& codeHash, int64_t nowMs) {
    auto c = db_.lease();
    // One statement takes the record and spends the code, so two redeemers cannot both win.
    const auto rows =
        c->query("DELETE FROM transfers WHERE code_hash = ? AND expires > ? RETURNING record", {codeHash, nowMs});
    if (rows.empty()) return std::nullopt;
    return rows[0].text(0);
}

// ---- a long board, for the figures ----

void Storage::fillBoard(const std::string& board, int64_t n, uint64_t seed) {
    // In the database itself (a recursive count both dialects know): a million round trips
    // would measure the loopback, not the board. Scores like a real board's: many low, few
    // high (the cube of a scattered fraction). The board must be empty.
    const int64_t salt = static_cast<int64_t>(seed % 1000003);
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT CAST(? AS BIGINT) UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ";
    const std::string h = "((i * 2654435761 + ?) % 1000003)";
    transaction([&](Connection& c) {
        c.exec(numbers + "INSERT INTO players (id, secret_hash, name, created, runs) "
                         "SELECT 'fill' || CAST(i AS TEXT), 'fill-' || CAST(i AS TEXT), 'P' || CAST(i AS TEXT), 0, 0 FROM n"
                         " WHERE true ON CONFLICT DO NOTHING",
               {int64_t(0), n});
        c.exec(numbers + "INSERT INTO entries (board, player, neg, at, day, run) SELECT ?, 'fill' || CAST(i AS TEXT), -(" +
                   h + " * " + h + " / 1000003 * " + h + " / 1000003 * 20000 / 1000003), i, '2027-01-03', '' FROM n",
               {int64_t(0), n, board, salt, salt, salt});
        c.exec("INSERT INTO board_scores (board, score, n) SELECT board, -neg, COUNT(*) FROM entries WHERE board = ?"
               " GROUP BY board, neg",
               {board});
        c.exec("INSERT INTO board_bands (board, band, n) SELECT board, score / 1024, SUM(n) FROM board_scores"
               " WHERE board = ? GROUP BY board, score / 1024",
               {board});
        return 0;
    });
}

}  // namespace vorsilt::server
