#pragma once
// The calendar screen of the daily rewards: seven day buttons (children "Day1".."Day7",
// each with a Button and a "Label" text below it) of which only the claimable day can be
// pressed, and an optional status line. It claims through the daily-reward service; what
// a claim pays is up to whoever listens to the service's claim event.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {

template <class T> class Reflect;
class Text;

class DailyRewardsCalendar : public Component {
public:
    Handle<Text> status;  // optional

    static constexpr int kDays = 7;

    // Claims `day` if it is the one that can be claimed now.
    void Claim(int day);
    void Refresh();

    void onEnable() override;
    void onFrame() override;
    static void reflect(Reflect<DailyRewardsCalendar>& r);

private:
    void hookButtons();
    bool hooked_ = false;
    int shownDay_ = -1;  // the claimable day the screen shows
    float sinceCheck_ = 0;
};

}  // namespace engine
