/*
 * Files the replay of each finished run beside the record, keeps a scores board whose entries
 * those replays prove, and plays replays again to tell whether they hold. The hooks installed at
 * start-up carry a run through: the seed hook moves an armed daily challenge into the run and puts
 * the player's ship and upgrades aside, and the finish hook restores them, writes the file,
 * updates the board and the day's best, then deletes old files. Checks run either here, through
 * verify, or in child processes whose results are polled while the game runs. Either way a mark
 * lands only on a row that still shows what was checked. The record holds the board, the stash and
 * the run counter, so steps that could be interrupted are ordered around what it already contains.
 */
#include "run/run_replays.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game.h"
#include "platform/content.h"
#include "platform/data_reader.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/launch.h"
#include "platform/services/services.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_upgrade.h"
#include "run/keys.h"
#include "run/stats.h"
#include "run/tags.h"
#include "ui/comfort_settings.h"

namespace vorsilt::replays {

namespace fs = std::filesystem;

namespace {

// The number the next run tries first; prune also measures every file's age back from it.
constexpr const char* kNextReplayKey = "replays.next";
constexpr const char* kDailyStashKey = "daily.stash";
// dailyReplayKey builds its keys from this prefix and prune finds them by it, so a key built any
// other way would not protect its replay from deletion.
constexpr const char* kDailyReplayPrefix = "daily.replay.";
// runNumber cuts names with the lengths of this prefix and the suffix written out as 4 and 5; a
// change here needs a change there.
constexpr const char* kRunFilePrefix = "run-";
constexpr const char* kRunFileSuffix = ".vrpl";
// Run numbers go up to kRunNumbers - 1 and then start again at 0; a name still taken
// (a kept run, a pinned one) is passed over, never written over.
constexpr int32_t kRunNumbers = std::numeric_limits<int32_t>::max();


// Set by armDaily and emptied when the next run asks for its seed, so arming covers one run and a
// restart is an ordinary run unless it is armed again.
std::string g_armedDaily;  // the challenge the next run plays
// Filled before the run starts so that the started hook can copy it into the replay; from then on
// replay.daily is what the code goes by.
std::string g_runDaily;    // the challenge the run being recorded plays

// Its callbacks may be unset: check and poll are tested before they are called, and without them
// new entries simply stay unchecked.
Viewer g_viewer;

// The pointer leads into the replay's own record, so it lasts only while that record is unchanged.
// With a key held twice, the first one counts.
const engine::StoreValue* startValue(const engine::Replay& r, std::string_view key) {
    for (const auto& e : r.record)
        if (e.key == key) return &e.value;
    return nullptr;
}

int startInt(const engine::Replay& r, std::string_view key) {
    const engine::StoreValue* v = startValue(r, key);
    return v && v->type == engine::StoreType::Int ? v->i : 0;
}

// Goes by the ending of the key. stashForDaily removes what this matches and ruleBreak turns down
// a daily run that still has a match, so both have to use the same test.
bool isUpgradeKey(std::string_view key) {
    return key.ends_with("PowerUpOdds") || key.ends_with("PowerUpLevel");
}

// The run number in "run-000042.vrpl", or -1 for any other name.
long long runNumber(const std::string& name) {
    if (!name.starts_with(kRunFilePrefix) || !name.ends_with(kRunFileSuffix)) return -1;
    // "run-000042.vrpl" has 15 characters, and 15 - 4 - 5 leaves the 6 digits. The prefix and
    // suffix cannot overlap, so a name that passed the test above has at least 9 characters and
    // the length never goes below zero.
    const std::string digits = name.substr(4, name.size() - 4 - 5);
    // Twelve digits always fit a long long, so stoll cannot throw here, and the digit test keeps
    // out the signs and spaces stoll would accept.
    if (digits.empty() || digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stoll(digits);
}

// The last kKeptRuns runs stay, and every replay the record points at however old.
void prune(const engine::Store& store, const std::string& dir) {
    // File names, not paths. A board entry without a replay adds an empty name, which matches no
    // file.
    std::vector<std::string> pinned;
    for (const auto& e : store.entries())
        if (e.key.starts_with(kDailyReplayPrefix) && e.value.type == engine::StoreType::String) pinned.push_back(e.value.s);
    for (const BoardEntry& e : board(store)) pinned.push_back(e.replay);
    // A run still waiting to reach the online service needs its replay to get there.
    for (std::string& f : engine::submissions::queuedFiles(store)) pinned.push_back(std::move(f));
    // Newest first, counting back from the record's counter, so numbers that started
    // again at 0 still come before the ones written just before.
    const long long next = store.getInt(kNextReplayKey);
    std::vector<std::pair<long long, fs::path>> runs;
    std::error_code ec;
    // A folder that cannot be opened gives an empty walk through ec instead of an exception.
    for (const auto& f : fs::directory_iterator(dir, ec)) {
        const long long n = runNumber(f.path().filename().string());
        if (n < 0) continue;
        // With the counter at 5, run 4 has age 0 and run 0 has age 4, while run 2147483646,
        // written just before the restart, comes to -2147483642 and wraps to age 5. The second
        // modulo is needed because the first keeps the sign. Numbers the counter can never reach
        // sort behind every real run.
        const long long age = n < kRunNumbers ? ((next - 1 - n) % kRunNumbers + kRunNumbers) % kRunNumbers
                                              : kRunNumbers + n;
        runs.emplace_back(age, f.path());
    }
    if (runs.size() <= static_cast<size_t>(kKeptRuns)) return;
    // Sorts by age first; the path only settles two names with the same number, such as one with
    // fewer leading zeros.
    std::sort(runs.begin(), runs.end());
    // Pinned files among the newest ones use up places too; pinning only matters past that point.
    // A file that cannot be removed is left, and the next prune tries again.
    for (size_t i = kKeptRuns; i < runs.size(); ++i)
        if (std::find(pinned.begin(), pinned.end(), runs[i].second.filename().string()) == pinned.end())
            fs::remove(runs[i].second, ec);
}

void stashForDaily(engine::Store& store) {
    // A daily run that never finished leaves its stash behind. Without this step the daily ship
    // and the missing upgrades would be stashed over the player's own.
    restoreAfterDaily(store);
    nlohmann::json stash = nlohmann::json::array();
    std::vector<std::string> upgrades;
    for (const auto& e : store.entries()) {
        if (e.key != keys::shipskin && !isUpgradeKey(e.key)) continue;
        // The type is saved as its number, and restoreAfterDaily reads 1, 2 and 3 as whole number,
        // float and text, so those enum values are part of the saved form.
        nlohmann::json row{{"key", e.key}, {"type", static_cast<int>(e.value.type)}};
        switch (e.value.type) {
            case engine::StoreType::Int: row["value"] = e.value.i; break;
            case engine::StoreType::Float: row["value"] = e.value.f; break;
            case engine::StoreType::String: row["value"] = e.value.s; break;
        }
        stash.push_back(std::move(row));
        // The keys are gathered here and deleted after the walk, so the entries do not change
        // under the loop. The ship is left out because its key is overwritten, not deleted.
        if (e.key != keys::shipskin) upgrades.push_back(e.key);
    }
    // Written before anything changes, so a crash mid-run loses nothing.
    store.setString(kDailyStashKey, stash.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    for (const auto& k : upgrades) store.deleteKey(k);
    store.setString(keys::shipskin, kDailyShip);
}

// Puts a run on the board when it beats the last entry (or the board has room); ties go
// after the older runs. False when it did not make the board.
bool enterBoard(engine::Store& store, int64_t score, const std::string& file, const engine::Replay& replay) {
    std::vector<BoardEntry> entries = board(store);
    // Needs the board ordered from high to low. With 900, 700, 700, 400 on it, a new 700 stops at
    // the 400 and goes in fourth, after both equal scores.
    auto at = std::find_if(entries.begin(), entries.end(), [score](const BoardEntry& e) { return e.score < score; });
    // Finding no lower score only shuts the run out when the board is full; on a board with room,
    // or an empty one, it goes at the end.
    if (at == entries.end() && entries.size() >= static_cast<size_t>(kBoardSize)) return false;
    BoardEntry e;
    e.score = score;
    e.replay = file;
    e.ship = replay.ship;
    e.daily = replay.daily;
    e.date = todayUtc();
    // An entry with no file has nothing to play again, and this mark makes checkBoard pass it
    // over.
    if (file.empty()) e.check = BoardEntry::NoReplay;
    entries.insert(at, std::move(e));
    // The insert can leave one entry too many, and the lowest goes. Its replay is no longer pinned
    // by the board when prune next runs.
    if (entries.size() > static_cast<size_t>(kBoardSize)) entries.resize(kBoardSize);
    setBoard(store, entries);
    return true;
}

// Room left on the disk for the record (a few pages and its log, many times over).
constexpr std::uint64_t kRecordRoom = 256 * 1024;

// Expects a number below kRunNumbers, so n + 1 cannot overflow: 2147483645 gives 2147483646, and
// that gives 0.
int32_t nextRunNumber(int32_t n) { return n + 1 >= kRunNumbers ? 0 : n + 1; }

// Six digits are a minimum width, not a limit: the largest number takes ten, and the 19 characters
// of that name still fit the buffer.
std::string runFileName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d%s", kRunFilePrefix, static_cast<int>(number), kRunFileSuffix);
    return name;
}

// The first number from the record's counter whose name is free, and the counter moved past it.
std::string takeRunName(engine::Store& store, const std::string& dir) {
    int32_t number = store.getInt(kNextReplayKey);
    // A counter outside the range starts again at 0; the search below then passes over names in
    // use.
    if (number < 0 || number >= kRunNumbers) number = 0;
    std::error_code ec;
    // Bounded: the folder keeps about kKeptRuns runs and the pinned ones.
    for (int tries = 0; tries < 100000; ++tries) {
        // symlink_status does not follow links, so a link to a missing file still counts as taken.
        // So does a name whose state cannot be read, since only a clear "not found" ends the
        // search.
        if (fs::symlink_status(fs::path(dir) / runFileName(number), ec).type() == fs::file_type::not_found) break;
        number = nextRunNumber(number);
    }
    // The counter moves on before the file is written, so a failed write skips a number and the
    // next run does not try it again.
    store.setInt(kNextReplayKey, nextRunNumber(number));
    return runFileName(number);
}

// What a new board entry shows: its check certifies exactly that.
BoardEntry claimOf(int64_t score, const std::string& file, const engine::Replay& replay) {
    BoardEntry e;
    e.score = score;
    e.replay = file;
    e.ship = replay.ship;
    e.daily = replay.daily;
    return e;
}

// The rows a check of `claim` speaks for: the same replay, showing the same, unmarked.
bool sameClaim(const BoardEntry& row, const BoardEntry& claim) {
    return row.replay == claim.replay && row.score == claim.score && row.ship == claim.ship &&
           row.daily == claim.daily;
}

// A check may finish long after it began, so the board is read afresh and only unchecked rows that
// still match are marked. A row that was dropped or marked meanwhile stays as it is, and identical
// rows are marked together.
void markClaim(engine::Store& store, const BoardEntry& claim, BoardEntry::Check check, const std::string& why) {
    std::vector<BoardEntry> entries = board(store);
    bool found = false;
    for (BoardEntry& e : entries)
        if (e.check == BoardEntry::Unchecked && sameClaim(e, claim)) {
            e.check = check;
            e.why = check == BoardEntry::Failed || check == BoardEntry::Refused ? why : std::string();
            found = true;
        }
    if (found) setBoard(store, entries);
}

// A damaged replay and a differing one both end as Failed. Refused stays apart, since it speaks of
// the game's version or content and not of the score.
BoardEntry::Check markOf(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return BoardEntry::Verified;
        case Verdict::Refused: return BoardEntry::Refused;
        case Verdict::Differs:
        case Verdict::Damaged: break;
    }
    return BoardEntry::Failed;
}

// Runs the end-of-run steps in an order that matters. The board entry is made inside the condition
// that starts its check, ahead of the tests for a written file and a viewer, so a run takes its
// place even without either. Pruning needs the board and daily keys already updated.
void keepRun(engine::World& world, const engine::Replay& replay) {
    engine::Store& store = world.store();
    // Comes before the early return below, so the player's ship and upgrades return even when no
    // replay is kept.
    if (!replay.daily.empty()) restoreAfterDaily(store);
    const std::string dir = folder(store);
    if (dir.empty()) return;  // a record in memory keeps no replays either
    std::string name = takeRunName(store, dir);
    std::string error;
    // The record comes first: a replay never takes the room its next commits need.
    const bool written = engine::writeReplayFile((fs::path(dir) / name).string(), replay, error, kRecordRoom);
    if (!written) {
        engine::logLine("replay: " + error + "; this run's replay is not kept");
        store.setFileError(error);
        // The empty name carries the failure onward: enterBoard turns it into a NoReplay entry.
        name.clear();
    } else {
        // Clears the notice an earlier failed write may have left.
        store.setFileError({});
        store.attachFile((fs::path(dir) / name).string());
    }
    // The replay, the record's counter and the board entry survive together, as the score does.
    store.markDurable();
    int64_t score = 0;
    for (const auto& f : replay.outcome)
        if (f.name == "score") score = f.value;
    // A finished run good enough for the board: its replay is the entry's proof.
    if (replay.ended && enterBoard(store, score, name, replay) && written && g_viewer.check)
        g_viewer.check((fs::path(dir) / name).string(), claimOf(score, name, replay));
    // The online service (if any) plays it again before the score counts.
    if (replay.ended) world.services().gameService().submitRun(name);
    // Only a finished run counts for the day; one that was cut short leaves the best as it was.
    if (!replay.daily.empty() && replay.ended) {
        const std::string bestKey = dailyBestKey(replay.daily);
        // The day's first finished run sets the best whatever its score, even 0; after that a tie
        // keeps the older run.
        if (!store.hasKey(bestKey) || score > store.getInt(bestKey)) {
            // Scores have 64 bits and the record's whole numbers 32, so a score of 3000000000 is
            // stored as 2147483647 instead of wrapping to a negative one.
            store.setInt(bestKey, static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX)));
            // When the new best has no file, the old key goes as well, since it would point at the
            // replay of a lower score.
            if (written) store.setString(dailyReplayKey(replay.daily), name);
            else store.deleteKey(dailyReplayKey(replay.daily));
        }
    }
    // Last, so that the new entry and best are already pinned and the replays they replaced can
    // go.
    prune(store, dir);
}

// Lets the front end's checks report back while the game runs.
class BoardChecks final : public engine::WorldSystem {
public:
    explicit BoardChecks(engine::World&) {}
    void update(engine::World& world) override {
        if (g_viewer.poll) g_viewer.poll(world.store());
    }
};
VORSILT_WORLD_MODULE(1001, BoardChecks);

// The initializer does the work: it registers the hooks while the program's globals are set up,
// and the 0 it returns only gives it something to initialize.
const int installed = [] {
    engine::ReplayRunHooks hooks;
    hooks.runScene = names::sc_Game;
    // Returns 0 for an ordinary run, a value dailySeed never gives.
    hooks.runSeed = [](engine::World& world) -> uint64_t {
        engine::Store& store = world.store();
        g_runDaily.clear();
        if (g_armedDaily.empty()) {
            // Ordinary runs restore too: if a daily run was interrupted, this is where the player
            // gets the ship and upgrades back before flying again.
            restoreAfterDaily(store);
            return 0;
        }
        g_runDaily = g_armedDaily;
        g_armedDaily.clear();
        // Has to happen before the started hook reads the ship, or the replay would name the
        // player's own ship and ruleBreak would reject the daily run.
        stashForDaily(store);
        return dailySeed(g_runDaily);
    };
    hooks.started = [](engine::World& world, engine::Replay& r) {
        // The comfort settings change what a run looks like, and a little of how it goes
        // (no camera shake): a run, and its replay, play by the record's.
        ComfortSettings::load(world.store());
        r.ship = world.store().getString(keys::shipskin, keys::defaultShip);
        if (!g_runDaily.empty()) r.daily = g_runDaily;
    };
    hooks.outcome = [](engine::World& world, const engine::Replay& started) { return outcome(world, started); };
    hooks.finished = [](engine::World& world, const engine::Replay& r) {
        g_runDaily.clear();
        keepRun(world, r);
    };
    engine::setReplayRunHooks(std::move(hooks));
    return 0;
}();

}  // namespace

void keep(engine::World& world, const engine::Replay& replay) { keepRun(world, replay); }

void setViewer(Viewer viewer) { g_viewer = std::move(viewer); }

// Builds a viewer that gives the work to new processes of the same program, so the game never
// waits for a check to play through.
Viewer processViewer(const std::string& program, const std::string& contentDir) {
    struct Check {
        engine::ChildProcess process;
        BoardEntry file;  // the entry as it was when its check began
    };
    // Shared by check and poll, and alive as long as either callback is. It has no lock, so both
    // must be called from the same thread.
    auto running = std::make_shared<std::vector<Check>>();
    Viewer v;
    v.watch = [program, contentDir](const std::string& path, std::string& why) {
        return engine::launchDetached({program, "play", "--replay", path, "--content", contentDir}, &why);
    };
    // The figures go along as arguments, and an ordinary run is named by its own word instead of
    // an empty argument. If the process does not start, the entry stays unchecked and checkBoard
    // can take it later.
    v.check = [program, contentDir, running](const std::string& path, const BoardEntry& entry) {
        Check c{engine::ChildProcess(), entry};
        std::string why;
        // The checker certifies the figures the entry shows, or nothing.
        if (c.process.start({program, "replay", path, "--content", contentDir, "--claim-score",
                             std::to_string(entry.score), "--claim-ship", entry.ship, "--claim-daily",
                             entry.daily.empty() ? kOrdinaryRun : entry.daily},
                            &why))
            running->push_back(std::move(c));
        else engine::logLine("replay: " + why + "; the entry is checked at the next start");
    };
    // Collects the finished checks without waiting for the others and returns how many are still
    // running.
    v.poll = [running](engine::Store& store) {
        for (size_t i = 0; i < running->size();) {
            Check& c = (*running)[i];
            int code = 0;
            if (!c.process.ended(code)) {
                ++i;
                continue;
            }
            if (code >= 0) {  // a check that died says nothing of the run
                // Reverses exitCodeOf. An exit code it does not list counts as Damaged, so a new
                // CheckExit value needs a case here as well.
                const Verdict::Kind kind = code == static_cast<int>(CheckExit::Reproduced) ? Verdict::Reproduced
                                           : code == static_cast<int>(CheckExit::Differs)  ? Verdict::Differs
                                           : code == static_cast<int>(CheckExit::Refused)  ? Verdict::Refused
                                                                                           : Verdict::Damaged;
                const char* why = kind == Verdict::Reproduced ? ""
                                  : kind == Verdict::Differs
                                      ? "its figures differ when played again, or from what the board shows"
                                  : kind == Verdict::Refused ? "it was refused (other content or another game version)"
                                                             : "its replay cannot be read";
                if (kind != Verdict::Reproduced)
                    engine::logLine("replay: the board's " + c.file.replay + " does not reproduce: " + why);
                // Must come before the erase below, because c refers into the vector.
                markClaim(store, c.file, markOf(kind), why);
            }
            // The next check moves into place i, which is why i only advances past checks still
            // running.
            running->erase(running->begin() + static_cast<std::ptrdiff_t>(i));
        }
        return static_cast<int>(running->size());
    };
    return v;
}
const Viewer& viewer() { return g_viewer; }

// Reads the board in its saved order without sorting it, and enterBoard relies on that order. Text
// that does not parse gives an empty board instead of an exception; single bad rows are skipped
// and the rest kept.
std::vector<BoardEntry> board(const engine::Store& store) {
    std::vector<BoardEntry> out;
    const nlohmann::json rows = nlohmann::json::parse(store.getString(kBoardKey, "[]"), nullptr, false);
    if (!rows.is_array()) return out;
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("score") || !row["score"].is_number_integer() ||
            !row.contains("replay") || !row["replay"].is_string())
            continue;  // a row that cannot be read
        const int check = row.contains("check") && row["check"].is_number_integer() ? row["check"].get<int>() : 0;
        // Takes both the mark and an empty name. A row marked NoReplay that still names a file
        // comes back as Unchecked, so its replay gets played.
        const bool noReplay = check == BoardEntry::NoReplay && row["replay"].get<std::string>().empty();
        // The name is later joined to the replays folder, so only the run-digits form is let
        // through, which can hold no path separators.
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
        // setBoard saves the enum's own numbers, so the values 1, -1 and -2 must stay in step with
        // BoardEntry::Check. A missing or unknown number means the entry still has to be checked.
        e.check = noReplay      ? BoardEntry::NoReplay
                  : check == 1    ? BoardEntry::Verified
                  : check == -1 ? BoardEntry::Failed
                  : check == -2 ? BoardEntry::Refused
                                : BoardEntry::Unchecked;
        out.push_back(std::move(e));
        if (out.size() >= static_cast<size_t>(kBoardSize)) break;
    }
    return out;
}

void setBoard(engine::Store& store, const std::vector<BoardEntry>& entries) {
    // board() reads such text as no entries, so writing now would wipe it; it is copied to a
    // second key first.
    if (store.hasKey(kBoardKey) &&
        !nlohmann::json::parse(store.getString(kBoardKey), nullptr, false).is_array()) {
        engine::logLine(std::string("record: the scores board cannot be read; kept as ") + kBoardKey + ".damaged");
        store.setString(std::string(kBoardKey) + ".damaged", store.getString(kBoardKey));
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const BoardEntry& e : entries) {
        nlohmann::json row{{"score", e.score}, {"replay", e.replay}, {"ship", e.ship}, {"date", e.date},
                           {"check", static_cast<int>(e.check)}};
        // Left out when empty, which board() reads back as the same empty text.
        if (!e.daily.empty()) row["daily"] = e.daily;
        if (!e.why.empty()) row["why"] = e.why;
        rows.push_back(std::move(row));
    }
    // A reason may quote a path in any bytes: kept, never thrown over.
    store.setString(kBoardKey, rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Unlike markClaim, this goes by file name alone and replaces whatever mark the row had. False
// means no row names the file, and then nothing is written.
bool markEntry(engine::Store& store, const std::string& file, BoardEntry::Check check, const std::string& why) {
    std::vector<BoardEntry> entries = board(store);
    bool found = false;
    for (BoardEntry& e : entries)
        if (e.replay == file) {
            e.check = check;
            e.why = check == BoardEntry::Failed || check == BoardEntry::Refused ? why : std::string();
            found = true;
        }
    if (found) setBoard(store, entries);
    return found;
}

// Gives the same number for the same files wherever they lie: only paths relative to the folder
// count, written with forward slashes, and they are sorted because folders list their files in no
// fixed order.
uint64_t contentHash(const std::string& dir) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && engine::isContentFile(it->path().string())) files.emplace_back(fs::relative(it->path(), dir, ec).generic_string(), it->path());
    std::sort(files.begin(), files.end());
    uint64_t h = engine::fnv1a("vorsilt content");
    for (const auto& [rel, path] : files) {
        h = engine::fnv1a(rel, h);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        // The size marks where a name ends and its bytes begin. Without it, a file "a" holding
        // "bc" and a file "ab" holding "c" would both feed in "abc"; with it they give "a:2:bc"
        // and "ab:1:c".
        const std::string size = ":" + std::to_string(bytes.size()) + ":";
        h = engine::fnv1a(bytes, engine::fnv1a(size, h));
    }
    return h;
}

std::string folder(const engine::Store& store) {
    return store.directory().empty() ? std::string() : (fs::path(store.directory()) / "replays").string();
}

std::vector<engine::ReplayFigure> outcome(engine::World& world, const engine::Replay& started) {
    std::vector<engine::ReplayFigure> figures{{"score", Stats::score}, {"timeLived", Stats::timeLived}};
    // Kills by kind: the rise of the record's kill counters over the run. The kinds are the
    // game manager's; once the scene is gone, the ones the reading as it ended found.
    std::vector<std::string> kinds;
    if (engine::Object* gm = world.find(names::GameManager)) {
        if (auto* manager = gm->getComponent<PowerUpManager>())
            for (const auto& entry : manager->EnemyNamePowerUpDictionary) kinds.push_back(entry.first);
    } else {
        // The 6 is the length of "kills.", the prefix the loop below puts on these figures.
        for (const auto& f : started.outcome)
            if (f.name.starts_with("kills.")) kinds.push_back(f.name.substr(6));
    }
    for (const std::string& kind : kinds) {
        const std::string key = keys::killCounter(kind);
        // A counter that stood at 120 when the run began and is at 137 now gives 17. The
        // subtraction is done in 64 bits, so it cannot overflow.
        figures.push_back({"kills." + kind, int64_t{world.store().getInt(key)} - startInt(started, key)});
    }
    figures.push_back({"diamondsCollected", Stats::diamondsCollected});
    figures.push_back({"powerUpsCollected", Stats::powerUpsCollected});
    figures.push_back({"enemiesDestroyed", Stats::enemiesDestroyed});
    figures.push_back({"bulletsFired", Stats::bulletsFired});
    figures.push_back({"voidRushesComplete", Stats::voidRushesComplete});
    return figures;
}

// An empty answer means the replay may be played. The version and the content come first, since a
// replay made on others could differ through no fault of the run.
std::string refusal(const engine::Replay& replay, uint64_t hash) {
    if (replay.gameVersion != VORSILT_VERSION)
        return "it was made by game version " + replay.gameVersion + ", this is " + VORSILT_VERSION +
               " (another version cannot reproduce it)";
    if (replay.contentHash != hash) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "it was made on other content (%016llx, this game has %016llx)",
                      static_cast<unsigned long long>(replay.contentHash), static_cast<unsigned long long>(hash));
        return buf;
    }
    if (replay.scene.empty() || replay.frameCount() == 0) return "it holds no run";
    return {};
}

// The child process reports through this code and processViewer's poll turns it back into a
// verdict, so the two must stay in step. Damaged is also the answer for a kind the switch does not
// list.
CheckExit exitCodeOf(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return CheckExit::Reproduced;
        case Verdict::Differs: return CheckExit::Differs;
        case Verdict::Refused: return CheckExit::Refused;
        case Verdict::Damaged: break;
    }
    return CheckExit::Damaged;
}

const char* verdictName(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return "reproduced";
        case Verdict::Differs: return "differs";
        case Verdict::Refused: return "refused";
        case Verdict::Damaged: break;
    }
    return "damaged";
}

// Judges a run by the record it started with, before any frame is played, and returns the first
// rule broken or an empty text.
std::string ruleBreak(const engine::Replay& r) {
    auto text = [&r](std::string_view key) -> const std::string* {
        const engine::StoreValue* v = startValue(r, key);
        return v && v->type == engine::StoreType::String ? &v->s : nullptr;
    };
    // The ship: the one the record flies (the default one when it names none).
    const std::string* skin = text(keys::shipskin);
    const std::string flown = skin ? *skin : std::string(keys::defaultShip);
    if (r.ship != flown) return "ship: it claims " + r.ship + ", the run was flown in " + flown;
    if (!PlayerShipManager::isShip(flown)) return "ship: '" + flown + "' is none of the game's ships";
    // The default ship needs no ownership entry; any other needs a whole number 1 under its key.
    if (flown != keys::defaultShip && startInt(r, keys::ownership(flown)) != 1)
        return "ship: " + flown + " is flown but not owned";
    // Upgrades: only the workshop's, each at a level it sells and the odds that level gives.
    for (const auto& e : r.record) {
        const bool level = e.key.ends_with("PowerUpLevel"), odds = e.key.ends_with("PowerUpOdds");
        if (!level && !odds) continue;
        // "PowerUpLevel" has 12 characters and "PowerUpOdds" 11, so "FooPowerUpLevel" and
        // "FooPowerUpOdds" both leave "Foo".
        const std::string kind = e.key.substr(0, e.key.size() - (level ? 12 : 11));
        const int maxOdds = PowerUpManager::getMaxOdds(kind);
        if (maxOdds <= 0) return "record: " + e.key + " is no upgrade the workshop sells";
        if (e.value.type != engine::StoreType::Int) return "record: " + e.key + " is not a whole number";
        // Looked up by kind whichever of the two keys is at hand, so odds without a level entry
        // are held to level 0 and must be 0.
        const int levelHeld = startInt(r, keys::upgradeLevel(kind));
        if (levelHeld < 0 || levelHeld > ShopItemUpgrade::kMaxLevel)
            return "record: " + keys::upgradeLevel(kind) + " is " + std::to_string(levelHeld) + " (levels go from 0 to " +
                   std::to_string(ShopItemUpgrade::kMaxLevel) + ")";
        // The division comes first and drops the remainder: a maximum of 50 at level 3 gives 3 *
        // 10 = 30, while a maximum of 12 at level 2 gives 2 * 2 = 4.
        const int oddsSold = levelHeld * (maxOdds / 5);
        if (odds && e.value.i != oddsSold)
            return "record: " + e.key + " is " + std::to_string(e.value.i) + " (level " + std::to_string(levelHeld) +
                   " gives " + std::to_string(oddsSold) + ")";
    }
    if (r.daily.empty()) return {};
    // The daily challenge: that day's seed, the daily ship, no upgrades; never a day to come.
    if (!isDate(r.daily)) return "daily: '" + r.daily + "' is not a date";
    if (r.seed != dailySeed(r.daily)) return "daily: the run is not the challenge of " + r.daily + " (another seed)";
    if (r.ship != kDailyShip) return std::string("daily: the challenge is flown in ") + kDailyShip + ", not " + r.ship;
    // The key alone breaks the rule, even with the value 0, which is why stashForDaily deletes the
    // upgrades and does not zero them.
    for (const auto& e : r.record)
        if (isUpgradeKey(e.key)) return "daily: the challenge is flown without upgrades, and the run had " + e.key;
    // A day ahead of this machine's clock at most (time zones, a clock a little off).
    const std::string tomorrow = [] {
        const std::time_t t = std::time(nullptr) + 86400;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
        return std::string(buf);
    }();
    // Comparing as text works because both dates have fixed width and run from year to day:
    // "09-30" sorts before "10-01".
    if (r.daily > tomorrow) return "daily: the challenge of " + r.daily + " has not been played yet";
    return {};
}

// A replay can reproduce perfectly and still not be the run the row shows, so the row is compared
// with the certified figures as well. Empty means they agree.
std::string claimMismatch(const BoardEntry& entry, const Certified& c) {
    auto mode = [](const std::string& daily) { return daily.empty() ? std::string("an ordinary run") : "the challenge of " + daily; };
    if (entry.score != c.score)
        return "score: the board shows " + std::to_string(entry.score) + ", the replay certifies " + std::to_string(c.score);
    if (entry.ship != c.ship) return "ship: the board shows " + entry.ship + ", the replay certifies " + c.ship;
    if (entry.daily != c.daily) return "daily: the board shows " + mode(entry.daily) + ", the replay certifies " + mode(c.daily);
    if (!c.ended) return "the replay's run was cut short; a board entry is a finished run";
    return {};
}

// Plays the replay in a world of its own and compares the end with what was recorded, going from
// cheap tests to the costly one. Returns that only set a message leave the kind Verdict starts
// with, so that default decides how they are reported. The certified figures are filled in only
// for a run that reproduced.
Verdict verify(const engine::Replay& replay, const std::string& contentDir) {
    Verdict v;
    // Whatever it came from, only a replay the reader takes is played: its clocks,
    // counts and length are ones a real run has, so every frame is bounded.
    {
        engine::Replay readBack;
        // The decoded copy only shows that the reader accepts the replay; the one played is the
        // one passed in.
        if (!engine::decodeReplay(engine::encodeReplay(replay), readBack, v.message)) {
            v.kind = Verdict::Damaged;
            return v;
        }
    }
    engine::LogCapture quiet;
    engine::World world;
    engine::Content content;
    std::vector<std::string> errors;
    if (!loadGameContent(world, content, contentDir, errors)) {
        v.message = "the content in " + contentDir + " does not load" + (errors.empty() ? "" : ": " + errors.front());
        return v;
    }
    // Has to follow the loading, which is what gives the world the content hash to compare with.
    v.message = refusal(replay, world.app().contentHash);
    if (!v.message.empty()) return v;
    if (!world.hasScene(replay.scene)) {
        v.message = "this game has no scene '" + replay.scene + "'";
        return v;
    }
    v.message = ruleBreak(replay);
    if (!v.message.empty()) {
        // Counted as Differs and not Refused: version and content match by now, so what is wrong
        // lies in the run.
        v.kind = Verdict::Differs;
        v.message = "it breaks the game's rules: " + v.message;
        return v;
    }
    {
        // The frames are the run's own (the reader bounds them by its length); the time,
        // ten seconds and a two-hundredth of the run's real time (checks play over a
        // thousand times faster): a check that plays slower than that is stopped, not
        // waited for.
        const double budget = 10 + replay.seconds() / 200;
        // A steady clock, so setting the system time cannot stretch or cut the budget. A run of
        // one hour gets 10 + 3600 / 200 = 28 seconds.
        const auto began = std::chrono::steady_clock::now();
        engine::ReplayPlayer player(world, replay);
        for (uint64_t n = 1; player.step(); ++n) {
            // The clock is read once every 1024 frames to keep its cost out of the loop, so a slow
            // check can go over its budget by up to that many frames.
            if (n % 1024 != 0) continue;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > budget) {
                v.kind = Verdict::Differs;
                v.message = "the check ran past its budget of " + std::to_string(static_cast<int>(budget)) +
                            " s at frame " + std::to_string(player.frame()) + " of " +
                            std::to_string(player.frameCount());
                return v;
            }
        }
        v.replayed = player.finish();
    }
    // Each test below runs only while the message is empty, so the first difference is the one
    // reported. The figures come first because they say most, and the world's hash last because it
    // cannot tell what differs.
    v.message = engine::firstDifference(replay.outcome, v.replayed.outcome);
    if (v.message.empty() && replay.frameCount() != v.replayed.frameCount())
        v.message = "frames: recorded " + std::to_string(replay.frameCount()) + ", replayed " +
                    std::to_string(v.replayed.frameCount());
    if (v.message.empty() && replay.ended != v.replayed.ended)
        v.message = std::string("the run ") + (replay.ended ? "ended" : "was cut short") + " when recorded, but " +
                    (v.replayed.ended ? "ended" : "did not end") + " when replayed";
    if (v.message.empty() && replay.worldHash != v.replayed.worldHash)
        v.message = "world: the figures agree but the world at the end differs";
    v.kind = v.message.empty() ? Verdict::Reproduced : Verdict::Differs;
    if (!v.reproduced()) return v;
    // Ship and daily come from the replay, where ruleBreak has already tested them; the figures
    // come from the run just played, not from what the file claims.
    Certified& c = v.certified;
    c.ship = replay.ship;
    c.daily = replay.daily;
    c.figures = v.replayed.outcome;
    for (const auto& f : c.figures) {
        if (f.name == "score") c.score = f.value;
        else if (f.name == "timeLived") c.timeLived = f.value;
        else if (f.name == "diamondsCollected") c.diamondsCollected = f.value;
    }
    c.frames = v.replayed.frameCount();
    c.seconds = v.replayed.seconds();
    c.ended = v.replayed.ended;
    return v;
}

Verdict check(const std::string& path, const std::string& contentDir) {
    engine::Replay r;
    Verdict v;
    if (!engine::readReplayFile(path, r, v.message)) {
        v.kind = Verdict::Damaged;
        return v;
    }
    return verify(r, contentDir);
}

// Checks, one after another in this process, the entries that have no mark yet, and returns how
// many it tried, whatever the results.
int checkBoard(engine::Store& store, const std::string& contentDir) {
    const std::string dir = folder(store);
    if (dir.empty()) return 0;
    int checked = 0;
    // Walks a copy of the board, so markClaim can read and write the stored one at every step
    // without disturbing the loop.
    for (const BoardEntry& e : board(store)) {
        if (e.check != BoardEntry::Unchecked) continue;
        Verdict v = check((fs::path(dir) / e.replay).string(), contentDir);
        // A mark certifies what the entry shows beside it, or nothing.
        if (v.reproduced()) {
            const std::string mismatch = claimMismatch(e, v.certified);
            if (!mismatch.empty()) {
                v.kind = Verdict::Differs;
                v.message = mismatch;
            }
        }
        if (!v.reproduced()) engine::logLine("replay: the board's " + std::to_string(e.score) + " does not reproduce: " + v.message);
        markClaim(store, e, markOf(v.kind), v.message);
        ++checked;
    }
    // The runs were played in this process and leave global figures such as Stats changed, so the
    // shared state is reset before anything else uses it.
    engine::resetSharedState();
    return checked;
}

// ---- the daily challenge ----------------------------------------------------------------

bool isDate(const std::string& d) {
    // Length and dashes are settled first and digits next, so the stoi calls below can neither
    // throw nor overflow.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    if (y < 1970 || m < 1 || m > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Every fourth year is a leap year except full centuries not divisible by 400: 2000 is one,
    // 2100 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string todayUtc() { return utcDate(static_cast<int64_t>(std::time(nullptr))); }

std::string utcDate(int64_t seconds) {
    // Only matters where time_t is narrower than 64 bits: there the cast below would turn a large
    // value into some other day.
    if constexpr (sizeof(std::time_t) < sizeof(int64_t))
        if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
            return {};
    const auto now = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char buf[16];
    // A clock outside the calendar's range (or past year 9999) has no date: empty.
    if (!gmtime_r(&now, &utc) || std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc) != 10) return {};
    return buf;
}

int64_t secondsToNextDay() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The second modulo keeps clocks before 1970 right: for -1 the inner part is 86399 and the
    // result 1. At midnight exactly the answer is 86400, so it is never 0.
    return 86400 - ((now % 86400) + 86400) % 86400;
}

// Depends on the date alone, so everyone gets the same run on a day. Changing the text would
// change every day's seed, and ruleBreak would then reject the daily replays already kept. A hash
// of 0 becomes 1, because the seed hook returns 0 for an ordinary run.
uint64_t dailySeed(const std::string& date) {
    const uint64_t h = engine::fnv1a("vorsilt daily challenge " + date);
    return h ? h : 1;
}

// Takes effect when the next run asks for its seed; an empty date disarms.
void armDaily(const std::string& date) { g_armedDaily = date; }
bool dailyArmed() { return !g_armedDaily.empty(); }
std::string dailyBestKey(const std::string& date) { return "daily.best." + date; }
std::string dailyReplayKey(const std::string& date) { return kDailyReplayPrefix + date; }

// Does nothing when there is no stash, so it can be called before any run and after every daily
// one.
void restoreAfterDaily(engine::Store& store) {
    if (!store.hasKey(kDailyStashKey)) return;
    const nlohmann::json stash = nlohmann::json::parse(store.getString(kDailyStashKey), nullptr, false);
    if (!stash.is_array()) {
        engine::logLine("record: the ship and upgrades kept aside for a daily run cannot be read; kept as " +
                        std::string(kDailyStashKey) + ".damaged");
        store.setString(std::string(kDailyStashKey) + ".damaged", store.getString(kDailyStashKey));
        // Removed once it is copied, or every later run would stumble over the same unreadable
        // text.
        store.deleteKey(kDailyStashKey);
        return;
    }
    for (const auto& row : stash) {
        if (!row.is_object() || !row.contains("key") || !row["key"].is_string() || !row.contains("value")) continue;
        const std::string key = row["key"];
        const int type = row.contains("type") && row["type"].is_number_integer() ? row["type"].get<int>() : 0;
        const auto& value = row["value"];
        // Each value must fit the type saved with it; a row that does not is skipped and the
        // others are still restored.
        if (type == 1 && value.is_number_integer()) store.setInt(key, value.get<int32_t>());
        else if (type == 2 && value.is_number()) store.setFloat(key, value.get<float>());
        else if (type == 3 && value.is_string()) store.setString(key, value.get<std::string>());
    }
    // Deleted last: if the game stops halfway through, the stash is still there and the next call
    // writes the same values again.
    store.deleteKey(kDailyStashKey);
}

}  // namespace vorsilt::replays
