/*
 * Keeps a row of day buttons in step with the daily rewards service, which decides the day that
 * can be claimed. Enabling the component hooks the buttons once and redraws; a click goes to
 * Claim, which asks the service and redraws whatever the answer. shownDay_ holds the day last
 * drawn, so the frame check redraws only when the service's answer differs.
 */
#include "platform/services/daily_rewards_calendar.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "platform/widgets/button.h"

namespace engine {

void DailyRewardsCalendar::reflect(Reflect<DailyRewardsCalendar>& r) {
    r.field("status", &DailyRewardsCalendar::status)
        .method("Claim", &DailyRewardsCalendar::Claim)
        .method("Refresh", &DailyRewardsCalendar::Refresh);
}
VORSILT_REGISTER(DailyRewardsCalendar);

void DailyRewardsCalendar::hookButtons() {
    // A later enable must not add a second listener to each button, or one click would claim
    // twice. A button missing on the first pass stays unhooked.
    if (hooked_) return;
    hooked_ = true;
    for (int day = 1; day <= kDays; ++day) {
        Object* o = object().findChild("Day" + std::to_string(day));
        Button* b = o ? o->getComponent<Button>() : nullptr;
        if (!b) {
            logLine("daily rewards: " + object().path() + " has no button Day" + std::to_string(day));
            continue;
        }
        // The handle is tested at click time, so a click after this component is gone does
        // nothing.
        b->onClick.addListener([self = Handle<DailyRewardsCalendar>(this), day] {
            if (self) self->Claim(day);
        });
    }
}

void DailyRewardsCalendar::onEnable() {
    hookButtons();
    Refresh();
}

// The day changes at midnight with the screen open: look again now and then.
void DailyRewardsCalendar::onFrame() {
    // Unscaled time keeps the check going while the time scale is 0.
    sinceCheck_ += time().unscaledDeltaTime;
    if (sinceCheck_ < 1) return;
    sinceCheck_ = 0;
    if (world().services().dailyRewards().claimableDay() != shownDay_) Refresh();
}

void DailyRewardsCalendar::Refresh() {
    DailyRewards& calendar = world().services().dailyRewards();
    shownDay_ = calendar.claimableDay();
    for (int day = 1; day <= kDays; ++day) {
        Object* o = object().findChild("Day" + std::to_string(day));
        if (!o) continue;
        // With shownDay_ at 3 only Day3 can be pressed; at 0 none can, since days start at 1.
        if (Button* b = o->getComponent<Button>()) b->interactable = day == shownDay_;
        if (Object* label = o->findChild("Label"))
            if (Text* t = label->getComponent<Text>()) {
                const DailyReward r = calendar.rewardOfDay(day);
                t->text = "Day " + std::to_string(day) + "\n" + std::to_string(r.amount) + " " + r.unit;
            }
    }
    if (Text* t = status.get())
        t->text = shownDay_ > 0 ? "Day " + std::to_string(shownDay_) + " is ready" : std::string("Come back tomorrow");
}

void DailyRewardsCalendar::Claim(int day) {
    if (!world().services().dailyRewards().claim(day))
        logLine("daily rewards: day " + std::to_string(day) + " cannot be claimed now");
    Refresh();
}

}  // namespace engine
