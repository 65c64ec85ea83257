#include "run/replay_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "platform/services/submissions.h"
#include "platform/store.h"
#include "powerups/power_up_manager.h"
#include "run/board_record.h"
#include "run/daily_challenge.h"
#include "run/keys.h"
#include "run/stats.h"
#include "run/tags.h"
#include "ui/comfort_settings.h"

namespace vorsilt::replays {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNextReplayKey = "replays.next";
constexpr const char* kRunFilePrefix = "run-";
constexpr const char* kRunFileSuffix = ".vrpl";
// Run numbers go up to kRunNumbers - 1 and then start again at 0; a name still taken
// (a kept run, a pinned one) is passed over, never written over.
constexpr int32_t kRunNumbers = std::numeric_limits<int32_t>::max();

// The last kKeptRuns runs stay, and every replay the record points at however old.
void prune(const engine::Store& store, const std::string& dir) {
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
    for (const auto& f : fs::directory_iterator(dir, ec)) {
        const long long n = runNumber(f.path().filename().string());
        if (n < 0) continue;
        const long long age = n < kRunNumbers ? ((next - 1 - n) % kRunNumbers + kRunNumbers) % kRunNumbers
                                              : kRunNumbers + n;
        runs.emplace_back(age, f.path());
    }
    if (runs.size() <= static_cast<size_t>(kKeptRuns)) return;
    std::sort(runs.begin(), runs.end());
    for (size_t i = kKeptRuns; i < runs.size(); ++i)
        if (std::find(pinned.begin(), pinned.end(), runs[i].second.filename().string()) == pinned.end())
            fs::remove(runs[i].second, ec);
}

// Room left on the disk for the record (a few pages and its log, many times over).
constexpr std::uint64_t kRecordRoom = 256 * 1024;

int32_t nextRunNumber(int32_t n) { return n + 1 >= kRunNumbers ? 0 : n + 1; }

std::string runFileName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d%s", kRunFilePrefix, static_cast<int>(number), kRunFileSuffix);
    return name;
}

// The first number from the record's counter whose name is free, and the counter moved past it.
std::string takeRunName(engine::Store& store, const std::string& dir) {
    int32_t number = store.getInt(kNextReplayKey);
    if (number < 0 || number >= kRunNumbers) number = 0;
    std::error_code ec;
    // Bounded: the folder keeps about kKeptRuns runs and the pinned ones.
    for (int tries = 0; tries < 100000; ++tries) {
        if (fs::symlink_status(fs::path(dir) / runFileName(number), ec).type() == fs::file_type::not_found) break;
        number = nextRunNumber(number);
    }
    store.setInt(kNextReplayKey, nextRunNumber(number));
    return runFileName(number);
}

const int installed = [] {
    engine::ReplayRunHooks hooks;
    hooks.runScene = names::sc_Game;
    hooks.runSeed = [](engine::World& world) { return beginDailyRun(world); };
    hooks.started = [](engine::World& world, engine::Replay& r) {
        // The comfort settings change what a run looks like, and a little of how it goes
        // (no camera shake): a run, and its replay, play by the record's.
        ComfortSettings::load(world.store());
        r.ship = world.store().getString(keys::shipskin, keys::defaultShip);
        if (!runningDaily(world).empty()) r.daily = runningDaily(world);
    };
    hooks.outcome = [](engine::World& world, const engine::Replay& started) { return outcome(world, started); };
    hooks.finished = [](engine::World& world, const engine::Replay& r) {
        endDailyRun(world);
        keep(world, r);
    };
    engine::setReplayRunHooks(std::move(hooks));
    return 0;
}();

}  // namespace

void keep(engine::World& world, const engine::Replay& replay) {
    engine::Store& store = world.store();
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
        name.clear();
    } else {
        store.setFileError({});
        store.attachFile((fs::path(dir) / name).string());
    }
    // The replay, the record's counter and the board entry survive together, as the score does.
    store.markDurable();
    int64_t score = 0;
    for (const auto& f : replay.outcome)
        if (f.name == "score") score = f.value;
    // A finished run good enough for the board: its replay is the entry's proof.
    if (replay.ended && enterBoard(store, score, name, replay) && written && viewer(world).check)
        viewer(world).check((fs::path(dir) / name).string(), claimOf(score, name, replay));
    // The online service (if any) plays it again before the score counts.
    if (replay.ended) world.services().gameService().submitRun(name);
    if (!replay.daily.empty() && replay.ended) {
        const std::string bestKey = dailyBestKey(replay.daily);
        if (!store.hasKey(bestKey) || score > store.getInt(bestKey)) {
            store.setInt(bestKey, static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX)));
            if (written) store.setString(dailyReplayKey(replay.daily), name);
            else store.deleteKey(dailyReplayKey(replay.daily));
        }
    }
    prune(store, dir);
}

std::string folder(const engine::Store& store) {
    return store.directory().empty() ? std::string() : (fs::path(store.directory()) / "replays").string();
}

long long runNumber(const std::string& name) {
    if (!name.starts_with(kRunFilePrefix) || !name.ends_with(kRunFileSuffix)) return -1;
    const std::string digits = name.substr(4, name.size() - 4 - 5);
    if (digits.empty() || digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stoll(digits);
}

const engine::StoreValue* startValue(const engine::Replay& r, std::string_view key) {
    for (const auto& e : r.record)
        if (e.key == key) return &e.value;
    return nullptr;
}

int startInt(const engine::Replay& r, std::string_view key) {
    const engine::StoreValue* v = startValue(r, key);
    return v && v->type == engine::StoreType::Int ? v->i : 0;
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
        for (const auto& f : started.outcome)
            if (f.name.starts_with("kills.")) kinds.push_back(f.name.substr(6));
    }
    for (const std::string& kind : kinds) {
        const std::string key = keys::killCounter(kind);
        figures.push_back({"kills." + kind, int64_t{world.store().getInt(key)} - startInt(started, key)});
    }
    figures.push_back({"diamondsCollected", Stats::diamondsCollected});
    figures.push_back({"powerUpsCollected", Stats::powerUpsCollected});
    figures.push_back({"enemiesDestroyed", Stats::enemiesDestroyed});
    figures.push_back({"bulletsFired", Stats::bulletsFired});
    figures.push_back({"voidRushesComplete", Stats::voidRushesComplete});
    return figures;
}

}  // namespace vorsilt::replays
