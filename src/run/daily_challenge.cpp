/*
 * Fills three texts with the challenge date, the best score stored for it and the time left, and
 * arms that date's run on request. Enabling and each frame both go through refresh, which keeps
 * the date that Play later uses.
 */
#include "run/daily_challenge.h"

#include <cstdio>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "run/run_replays.h"

namespace vorsilt {

namespace {

std::string todayOf() { return DailyChallenge::today ? DailyChallenge::today() : replays::todayUtc(); }
int64_t secondsOf() { return DailyChallenge::secondsLeft ? DailyChallenge::secondsLeft() : replays::secondsToNextDay(); }

void show(engine::Text* t, const std::string& s) {
    if (t && t->text != s) t->setText(s);
}

}  // namespace

std::string DailyChallenge::countdown(int64_t seconds) {
    // 11232 seconds gives 3:07:12. Hours are not wrapped at 24, and a negative count shows as
    // 0:00:00.
    if (seconds < 0) seconds = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Next challenge in %lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

// Arms the date last put on the screen, so the run matches what the player read; before the first
// refresh there is none, and the date is looked up.
void DailyChallenge::Play() { replays::armDaily(date_.empty() ? todayOf() : date_); }

void DailyChallenge::onEnable() {
    shownSeconds_ = -1;
    refresh();
}

void DailyChallenge::onFrame() { refresh(); }

void DailyChallenge::refresh() {
    const int64_t left = secondsOf();
    // Called every frame, but the texts and the stored best are read again only when the second
    // changes.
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

VORSILT_SHARED_RESET([] {
    DailyChallenge::today = nullptr;
    DailyChallenge::secondsLeft = nullptr;
});

VORSILT_REGISTER(DailyChallenge);

}  // namespace vorsilt
