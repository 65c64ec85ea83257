#pragma once
// The Daily screen: today's challenge (the date, today's best, the time left until the
// next one) and the button that plays it. Everyone gets the same run on a given UTC day:
// its seed comes from the date, and it is flown in the daily ship without upgrades.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Store;
class Text;
class World;
}  // namespace engine

namespace vorsilt {

namespace replays {

inline constexpr const char* kDailyShip = "Alpha";
// The record's key for a day's best challenge run's replay is this and the date.
inline constexpr const char* kDailyReplayPrefix = "daily.replay.";

// True for a real calendar date written YYYY-MM-DD.
bool isDate(const std::string& date);
// Today's date in UTC, and the seconds until the next UTC day begins.
std::string todayUtc();
// The UTC date of a moment (seconds since 1970); empty for one no calendar date fits.
std::string utcDate(int64_t seconds);
int64_t secondsToNextDay();
// The same for everyone on that date, different on every other; never 0.
uint64_t dailySeed(const std::string& date);
// The next run started in `world` is that date's challenge: its seed, the daily ship, no
// upgrades. Another world's runs are not.
void armDaily(engine::World& world, const std::string& date);
bool dailyArmed(engine::World& world);
std::string dailyBestKey(const std::string& date);    // best score of the day
std::string dailyReplayKey(const std::string& date);  // file name of that best run's replay
// A daily run swaps the ship and upgrades out of the record for its length; puts them
// back if a run was cut short before it could (a crash).
void restoreAfterDaily(engine::Store& store);

// As a run starts being recorded in `world`: the armed challenge becomes the run's (the
// ship and upgrades set aside for it) and its seed is returned; 0 for an ordinary run.
uint64_t beginDailyRun(engine::World& world);
// The challenge of the run being recorded in `world`; empty for an ordinary run.
const std::string& runningDaily(engine::World& world);
// The recorded run is over.
void endDailyRun(engine::World& world);

}  // namespace replays

class DailyChallenge : public engine::Component {
public:
    engine::Handle<engine::Text> dateText;
    engine::Handle<engine::Text> bestText;
    engine::Handle<engine::Text> countdownText;

    // Where the screen reads the UTC date and the seconds to the next day; tests set them.
    static inline std::function<std::string()> today;
    static inline std::function<int64_t()> secondsLeft;

    // "Next challenge in 3:07:12".
    static std::string countdown(int64_t seconds);
    // Arms today's challenge; the button's next entry starts the run.
    void Play();

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DailyChallenge>& r);

private:
    void refresh();
    std::string date_;
    int64_t shownSeconds_ = -1;
};

}  // namespace vorsilt
