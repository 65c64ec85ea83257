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
class Text;
}  // namespace engine

namespace vorsilt {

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
