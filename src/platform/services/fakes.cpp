/*
 * Records what the game asks of the platform and answers from a script, with no device behind it.
 * Answers go to the callback queue with `this` as their owner, and the destructors in the header
 * cancel by that owner. A hold switch splits a call in two: the first half leaves a pending state,
 * and completeSignIn(), finishAdvert() or finish() posts the rest. FakeServices::of() takes a test
 * from the abstract services to these scripted types.
 */
#include "platform/services/fakes.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// ---- game service --------------------------------------------------------------------

void FakeGameService::initialize() {
    ++initializeCalls;
    // The call is counted above even when it is ignored here, so a test can see repeated attempts.
    if (initialized_ || signInPending_) return;  // one sign-in at a time
    signInPending_ = true;
    if (!holdSignIn) completeSignIn(signInSucceeds);
}

// Does not ask whether a sign-in is pending, so it can also be called on its own; with false it
// ends an existing sign-in as well.
void FakeGameService::completeSignIn(bool success) {
    // The state changes when the answer is delivered, as a device's would.
    queue_.post(
        [this, success] {
            signInPending_ = false;
            initialized_ = success;
            if (success) signInSucceeded_.emit();
            else signInFailed_.emit();
        },
        this);
}

void FakeGameService::submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) {
    scoresSubmitted.push_back({leaderboard, score});
    if (!onResult) return;
    // Settled at the time of the call: a signOut() before the queue is pumped does not change this
    // answer.
    bool accepted = initialized_ && scoresAccepted;
    queue_.post([fn = std::move(onResult), accepted] { fn(accepted); }, this);
}

// ---- sharing ---------------------------------------------------------------------------

void FakeSharing::shareScreenshot(const std::string& fileName, const std::string& message, const std::string& subject,
                                  std::function<void(const std::string&)> done) {
    // Stays empty without a screenshot source or when writing fails; `done` gets that empty path
    // as the sign of failure.
    std::string path;
    if (source_) {
        path = (outputDir.empty() ? std::string() : outputDir + "/") + fileName + ".png";
        if (!source_->writeScreenshot(path)) path.clear();
    }
    shares.push_back({fileName, message, subject, path});
    if (done) queue_.post([fn = std::move(done), path] { fn(path); }, this);
}

// ---- adverts ---------------------------------------------------------------------------

void FakeAdverts::initialize(const std::string& gameId, bool testMode) {
    initializations.push_back({gameId, testMode});
    if (initialized_) return;
    initialized_ = true;
    // Placements marked loaded before the start are announced now. The name is captured by copy
    // because ready_ may change before the queue runs.
    for (const auto& p : ready_)
        queue_.post([this, p] { notify([&](AdvertListener& l) { l.advertReady(p); }); }, this);
}

void FakeAdverts::setReady(const std::string& placement, bool ready) {
    auto it = std::find(ready_.begin(), ready_.end(), placement);
    if (!ready) {
        if (it != ready_.end()) ready_.erase(it);
        return;
    }
    if (it != ready_.end()) return;
    ready_.push_back(placement);
    // Before initialize() the placement is only remembered; initialize() announces it later.
    if (initialized_)
        queue_.post([this, placement] { notify([&](AdvertListener& l) { l.advertReady(placement); }); }, this);
}

bool FakeAdverts::isReady(const std::string& placement) const {
    return initialized_ && std::find(ready_.begin(), ready_.end(), placement) != ready_.end();
}

void FakeAdverts::show(const std::string& placement) {
    shown.push_back(placement);
    // Only an error is posted here, with no finished event, so the advert that is playing keeps
    // its single result.
    if (!playing_.empty()) {
        raiseError("An advert is already playing");
        return;
    }
    if (!isReady(placement)) {
        raiseError("Placement '" + placement + "' is not ready");
        postFinished(placement, AdvertResult::Failed);
        return;
    }
    playing_ = placement;
    // Posted before finishAdvert() posts its result, so listeners hear started, then finished.
    // Without the hold, playing() is already false when show() returns.
    queue_.post([this, placement] { notify([&](AdvertListener& l) { l.advertStarted(placement); }); }, this);
    if (!holdAdverts) finishAdvert(result);
}

void FakeAdverts::finishAdvert(AdvertResult r) {
    if (playing_.empty()) return;
    std::string placement;
    // Empties playing_ before posting, so a second finishAdvert() returns early and one advert
    // gives one result.
    placement.swap(playing_);
    postFinished(placement, r);
}

void FakeAdverts::raiseError(const std::string& message) {
    queue_.post([this, message] { notify([&](AdvertListener& l) { l.advertError(message); }); }, this);
}

void FakeAdverts::postFinished(const std::string& placement, AdvertResult r) {
    queue_.post([this, placement, r] { notify([&](AdvertListener& l) { l.advertFinished(placement, r); }); }, this);
}

// ---- daily rewards -------------------------------------------------------------------------

DailyReward FakeDailyRewards::rewardOfDay(int day) const {
    if (day < 1 || day > dayCount()) return {};
    return rewards[static_cast<std::size_t>(day - 1)];
}

bool FakeDailyRewards::claim(int day) {
    // Takes whichever day lies in the calendar, not just the one claimableDay() names.
    if (!acceptClaims || day < 1 || day > dayCount()) return false;
    claims.push_back(day);
    queue_.post([this, day] { claimPrize_.emit(day); }, this);
    return true;
}

int FakeDailyRewards::claimableDay() const {
    if (!acceptClaims || dayCount() == 0) return 0;
    // Goes by the number of accepted claims. With 7 rewards, no claims give day 1, 6 claims give
    // day 7 and 7 claims give day 1 again.
    return static_cast<int>(claims.size() % rewards.size()) + 1;
}

// ---- video -----------------------------------------------------------------------------------

void FakeVideo::play(const std::string& clipName, std::function<void()> onFinished) {
    played.push_back(clipName);
    ++clip_;
    playing_ = true;
    onFinished_ = std::move(onFinished);
    if (!holdVideos) postEnd();
}

void FakeVideo::finish() {
    if (playing_) postEnd();
}

void FakeVideo::postEnd() {
    queue_.post(
        [this, clip = clip_] {
            // If a second play() comes before the pump, clip_ is 2 while the first end still
            // carries 1, so it is dropped. A repeated finish() is stopped by playing_.
            if (clip != clip_ || !playing_) return;  // replaced, or already ended
            playing_ = false;
            // Moved out before the call because fn may start another clip, which assigns
            // onFinished_ anew while fn is still running.
            std::function<void()> fn = std::move(onFinished_);
            onFinished_ = nullptr;
            if (fn) fn();
        },
        this);
}

// ---- the set ---------------------------------------------------------------------------------

namespace {
template <class Fake, class Base>
Fake& asFake(Base& service, const char* what) {
    // A reference cast would throw bad_cast; the pointer form lets the error say which service was
    // replaced.
    auto* f = dynamic_cast<Fake*>(&service);
    if (!f) throw std::logic_error(std::string("the ") + what + " is not the scripted fake");
    return *f;
}
}  // namespace

// The result holds plain references, so it is usable only while these service objects live. The
// order follows the members of FakeServices.
FakeServices FakeServices::of(Services& s) {
    return {asFake<FakeGameService>(s.gameService(), "game service"),
            asFake<FakeSharing>(s.sharing(), "sharing service"),
            asFake<FakeStoreReview>(s.storeReview(), "store review"),
            asFake<FakeAdverts>(s.adverts(), "advert service"),
            asFake<FakeDailyRewards>(s.dailyRewards(), "daily-reward calendar"),
            asFake<FakeAddressOpener>(s.addressOpener(), "address opener"),
            asFake<FakeVibration>(s.vibration(), "vibration"),
            asFake<FakeVideo>(s.video(), "video player")};
}

}  // namespace engine
