/*
 * Turns a UTC date into a run that is the same for everyone, and shows the day's state on a
 * screen. Play stores a date as armed in the world; beginDailyRun moves it to running, sets the
 * player's ship and upgrades aside in the store and returns a seed hashed from the date. The stash
 * outlives the run: endDailyRun clears just the running date, and restoreAfterDaily puts the
 * record back, at the latest when the next recorded run begins. The screen redraws when the
 * seconds left change.
 */
#include "run/daily_challenge.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/replay.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

namespace replays {

namespace {

// The presence of this key is itself the flag that a swap has not been undone yet.
constexpr const char* kDailyStashKey = "daily.stash";

// A world's challenges: the one its next run plays, and the one its run being recorded
// plays. Kept with the world, so a challenge armed in one is never played by another.
class DailyRuns final : public engine::WorldSystem {
public:
    explicit DailyRuns(engine::World&) {}
    // Both hold a date as YYYY-MM-DD; empty means none.
    std::string armed;
    std::string running;
};
VORSILT_WORLD_MODULE(1002, DailyRuns);

DailyRuns* dailyRuns(engine::World& world) { return world.system<DailyRuns>(); }

// Restoring first matters: with a stash left by an earlier daily run, the store holds the daily
// ship, and stashing that would overwrite the player's own. Each row keeps its type number, by
// which restoreAfterDaily picks the setter.
void stashForDaily(engine::Store& store) {
    restoreAfterDaily(store);
    nlohmann::json stash = nlohmann::json::array();
    std::vector<std::string> upgrades;
    for (const auto& e : store.entries()) {
        if (e.key != keys::shipskin && !keys::isUpgrade(e.key)) continue;
        nlohmann::json row{{"key", e.key}, {"type", static_cast<int>(e.value.type)}};
        switch (e.value.type) {
            case engine::StoreType::Int: row["value"] = e.value.i; break;
            case engine::StoreType::Float: row["value"] = e.value.f; break;
            case engine::StoreType::String: row["value"] = e.value.s; break;
        }
        stash.push_back(std::move(row));
        if (e.key != keys::shipskin) upgrades.push_back(e.key);
    }
    // Written before anything changes, so a crash mid-run loses nothing.
    store.setString(kDailyStashKey, stash.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Deleted after the loop, so the store does not change while its entries are walked.
    for (const auto& k : upgrades) store.deleteKey(k);
    store.setString(keys::shipskin, kDailyShip);
}

}  // namespace

bool isDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    // The digit check above means stoi cannot throw here.
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    if (y < 1970 || m < 1 || m > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 2024-02-29 passes, as 28 + 1 = 29; 2023-02-29 fails against 28.
    return day <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string todayUtc() { return utcDate(static_cast<int64_t>(std::time(nullptr))); }

std::string utcDate(int64_t seconds) {
    // Where time_t is narrower than 64 bits, the cast below could turn a far moment into a wrong
    // but plausible date.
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
    // The second modulo keeps the remainder non-negative for a clock before 1970: -1 gives 86399,
    // so 1 second is left. The result runs from 1 to 86400, the latter exactly at midnight.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return 86400 - ((now % 86400) + 86400) % 86400;
}

uint64_t dailySeed(const std::string& date) {
    const uint64_t h = engine::fnv1a("vorsilt daily challenge " + date);
    // 0 is taken: beginDailyRun returns it for an ordinary run.
    return h ? h : 1;
}

void armDaily(engine::World& world, const std::string& date) {
    if (DailyRuns* d = dailyRuns(world)) d->armed = date;
}
bool dailyArmed(engine::World& world) {
    const DailyRuns* d = dailyRuns(world);
    return d && !d->armed.empty();
}
std::string dailyBestKey(const std::string& date) { return "daily.best." + date; }
std::string dailyReplayKey(const std::string& date) { return kDailyReplayPrefix + date; }

void restoreAfterDaily(engine::Store& store) {
    if (!store.hasKey(kDailyStashKey)) return;
    // With exceptions off, bad text parses to a discarded value, which fails the array test below.
    const nlohmann::json stash = nlohmann::json::parse(store.getString(kDailyStashKey), nullptr, false);
    if (!stash.is_array()) {
        engine::logLine("record: the ship and upgrades kept aside for a daily run cannot be read; kept as " +
                        std::string(kDailyStashKey) + ".damaged");
        store.setString(std::string(kDailyStashKey) + ".damaged", store.getString(kDailyStashKey));
        store.deleteKey(kDailyStashKey);
        return;
    }
    for (const auto& row : stash) {
        // A malformed row is skipped alone; the others are still restored. A missing type becomes
        // 0, which matches no setter.
        if (!row.is_object() || !row.contains("key") || !row["key"].is_string() || !row.contains("value")) continue;
        const std::string key = row["key"];
        const int type = row.contains("type") && row["type"].is_number_integer() ? row["type"].get<int>() : 0;
        const auto& value = row["value"];
        if (type == 1 && value.is_number_integer()) store.setInt(key, value.get<int32_t>());
        else if (type == 2 && value.is_number()) store.setFloat(key, value.get<float>());
        else if (type == 3 && value.is_string()) store.setString(key, value.get<std::string>());
    }
    // Removed last, so a restore cut short is simply repeated from the same stash.
    store.deleteKey(kDailyStashKey);
}

uint64_t beginDailyRun(engine::World& world) {
    engine::Store& store = world.store();
    DailyRuns* d = dailyRuns(world);
    if (!d) return 0;
    // Cleared before anything else, so an ordinary run cannot inherit the previous run's date.
    d->running.clear();
    if (d->armed.empty()) {
        restoreAfterDaily(store);
        return 0;
    }
    d->running = d->armed;
    // One arming is good for one run.
    d->armed.clear();
    stashForDaily(store);
    return dailySeed(d->running);
}

// The reference follows the world's state: copy the date if it is needed after endDailyRun.
const std::string& runningDaily(engine::World& world) {
    static const std::string none;
    const DailyRuns* d = dailyRuns(world);
    return d ? d->running : none;
}

void endDailyRun(engine::World& world) {
    if (DailyRuns* d = dailyRuns(world)) d->running.clear();
}

}  // namespace replays

namespace {

std::string todayOf() { return DailyChallenge::today ? DailyChallenge::today() : replays::todayUtc(); }
int64_t secondsOf() { return DailyChallenge::secondsLeft ? DailyChallenge::secondsLeft() : replays::secondsToNextDay(); }

void show(engine::Text* t, const std::string& s) {
    if (t && t->text != s) t->setText(s);
}

}  // namespace

std::string DailyChallenge::countdown(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[64];
    // 11232 seconds give 3 hours, 187 % 60 = 7 minutes and 12 seconds: "3:07:12".
    std::snprintf(buf, sizeof buf, "Next challenge in %lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

// Arms the date on display, so the player gets the day they see; before the first refresh there is
// none, and the clock is asked.
void DailyChallenge::Play() { replays::armDaily(world(), date_.empty() ? todayOf() : date_); }

void DailyChallenge::onEnable() {
    // The real clock gives at least 1, so -1 forces a redraw, picking up a best score set while
    // the screen was off.
    shownSeconds_ = -1;
    refresh();
}

void DailyChallenge::onFrame() { refresh(); }

void DailyChallenge::refresh() {
    const int64_t left = secondsOf();
    // Called every frame, but the store and texts are touched only when the second changes.
    if (left == shownSeconds_) return;
    shownSeconds_ = left;
    // The day turns while the screen is open: it shows the new day's challenge.
    date_ = todayOf();
    show(dateText.get(), date_);
    const std::string key = replays::dailyBestKey(date_);
    show(bestText.get(), store().hasKey(key) ? "Today's best: " + std::to_string(store().getInt(key))
                                             : std::string("No run today yet"));
    show(countdownText.get(), countdown(left));
}

void DailyChallenge::reflect(engine::Reflect<DailyChallenge>& r) {
    r.field("dateText", &DailyChallenge::dateText)
        .field("bestText", &DailyChallenge::bestText)
        .field("countdownText", &DailyChallenge::countdownText)
        .method("Play", &DailyChallenge::Play);
}

// Empty functions send todayOf and secondsOf back to the real clock.
VORSILT_SHARED_RESET([] {
    DailyChallenge::today = nullptr;
    DailyChallenge::secondsLeft = nullptr;
});

VORSILT_REGISTER(DailyChallenge);

}  // namespace vorsilt
