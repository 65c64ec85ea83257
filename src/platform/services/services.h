#pragma once
// Platform services as the game sees them: the game service (sign-in, leaderboard,
// achievements), sharing, the store-review prompt, rewarded adverts, the daily-reward
// calendar, the address opener, vibration and video.
//
// Every answer a service gives later (sign-in, a finished advert, a claimed day, the end
// of a video) is posted to the services' callback queue and delivered from the frame
// (the services module pumps it once per frame, in the update phase), so game code only
// ever hears from a service on the main thread, between its own callbacks. An
// implementation may post from any thread.
//
// The world starts with scripted fakes (fakes.h); a backend replaces any of them with
// its own implementation through the setters below.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {

// ---- delivery ------------------------------------------------------------------------

// Callbacks waiting for the next frame. post() is safe from any thread; pump() runs on
// the main thread and delivers what was queued before it started, in posting order
// (what a callback posts waits for the next pump, so a service cannot spin the frame).
class CallbackQueue {
public:
    // `owner` (optional) lets an implementation that goes away cancel what it posted.
    void post(std::function<void()> fn, const void* owner = nullptr);
    void cancel(const void* owner);
    // Returns how many ran. A callback that throws is logged and the rest still run.
    int pump();
    std::size_t pending() const;

private:
    struct Entry {
        std::function<void()> fn;
        const void* owner;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> queue_;
    std::vector<Entry> running_;  // kept to reuse its storage
};

// A list of subscribers. A subscriber may name the component it belongs to: once that
// component is gone it is dropped instead of called, so a forgotten unsubscribe cannot
// reach freed memory. Adding or removing during emit() is allowed (a subscriber added
// during emit() is first called by the next one).
template <class... Args>
class Signal {
public:
    using Id = uint32_t;  // 0 is never handed out

    Id add(std::function<void(Args...)> fn, const Component* owner = nullptr) {
        entries_.push_back({++lastId_, std::move(fn), Handle<Component>(owner), owner != nullptr});
        return lastId_;
    }
    void remove(Id id) {
        for (auto& e : entries_)
            if (e.id == id) e.fn = nullptr;
        compact();
    }
    // Drops every subscriber that belongs to `owner`.
    void removeOwner(const Component* owner) {
        for (auto& e : entries_)
            if (e.owned && e.owner.get() == owner) e.fn = nullptr;
        compact();
    }
    void emit(Args... args) {
        struct Guard {
            Signal* s;
            ~Guard() {
                --s->emitting_;
                s->compact();
            }
        } guard{this};
        ++emitting_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].fn) continue;
            if (entries_[i].owned && !entries_[i].owner) {
                entries_[i].fn = nullptr;
                continue;
            }
            auto fn = entries_[i].fn;  // the entry may move if a subscriber adds another
            fn(args...);
        }
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& e : entries_)
            if (e.fn && (!e.owned || e.owner)) ++n;
        return n;
    }

private:
    struct Entry {
        Id id;
        std::function<void(Args...)> fn;
        Handle<Component> owner;
        bool owned;
    };
    void compact() {
        if (emitting_) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    Id lastId_ = 0;
    int emitting_ = 0;
};

// ---- the game service ------------------------------------------------------------------

class NetworkGameService;

class GameService {
public:
    virtual ~GameService() = default;
    // Starts the service and a sign-in; the outcome arrives as one of the two events.
    virtual void initialize() = 0;
    // True once a sign-in has succeeded (and until the service drops it).
    virtual bool isInitialized() const = 0;
    virtual void showLeaderboard(const std::string& name) = 0;  // empty: every leaderboard
    virtual void showAchievements() = 0;
    // Fire-and-forget for the game; `onResult` (optional) hears whether it was accepted.
    virtual void submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) = 0;
    virtual void unlockAchievement(const std::string& name) = 0;
    // A finished run's replay (a file name in the record's replays folder) for a service
    // that checks scores by playing them again; the others ignore it.
    virtual void submitRun(const std::string& replayFile) { (void)replayFile; }
    // The online service's boards, name and transfers; null when the game plays offline.
    virtual NetworkGameService* online() { return nullptr; }

    Signal<>& signInSucceeded() { return signInSucceeded_; }
    Signal<>& signInFailed() { return signInFailed_; }

protected:
    Signal<> signInSucceeded_;
    Signal<> signInFailed_;
};

// ---- sharing ---------------------------------------------------------------------------

// The last drawn frame, as the renderer can give it. The headless backend has none.
class ScreenshotSource {
public:
    virtual ~ScreenshotSource() = default;
    // Writes the frame as a PNG at `path`; false when it cannot.
    virtual bool writeScreenshot(const std::string& path) = 0;
};

class Sharing {
public:
    virtual ~Sharing() = default;
    // Saves the screen as a picture named after `fileName`, offers it with `message` and
    // `subject` to the system's share sheet, then reports where the picture was saved
    // (empty when nothing could be saved).
    virtual void shareScreenshot(const std::string& fileName, const std::string& message, const std::string& subject,
                                 std::function<void(const std::string& picturePath)> done) = 0;

    // The renderer installs itself here; null: no screenshots.
    void setScreenshotSource(ScreenshotSource* source) { source_ = source; }
    ScreenshotSource* screenshotSource() const { return source_; }

protected:
    ScreenshotSource* source_ = nullptr;
};

// ---- store review, address opener, vibration --------------------------------------------

class StoreReview {
public:
    virtual ~StoreReview() = default;
    virtual void requestReview() = 0;
    // False where no store is there to rate the game in: the game offers no "Rate" then.
    virtual bool available() const { return true; }
};

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    virtual void openUrl(const std::string& url) = 0;
    // A page shipped with the game ("privacy.html"), opened outside the game as its own
    // file (the desktop) or beside the game's own page (the browser).
    virtual void openShippedPage(const std::string& name) { (void)name; }
};

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;  // the device's default short vibration, once
};

// ---- rewarded adverts --------------------------------------------------------------------

enum class AdvertResult { Failed, Skipped, Finished };
const char* advertResultName(AdvertResult r);

// What a listener hears; every callback arrives from the frame.
class AdvertListener {
public:
    virtual ~AdvertListener() = default;
    virtual void advertReady(const std::string& placement) { (void)placement; }
    virtual void advertStarted(const std::string& placement) { (void)placement; }
    virtual void advertFinished(const std::string& placement, AdvertResult result) {
        (void)placement;
        (void)result;
    }
    virtual void advertError(const std::string& message) { (void)message; }
};

class Adverts {
public:
    virtual ~Adverts() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    // An advert of `placement` can be shown now.
    virtual bool isReady(const std::string& placement) const = 0;
    // Plays it; started and finished (or error) follow through the listeners.
    virtual void show(const std::string& placement) = 0;

    // A listener that is a component is dropped once the component is gone, so a
    // button of a closed scene never hears (or pays) again.
    void addListener(AdvertListener* listener);
    void removeListener(AdvertListener* listener);
    std::size_t listenerCount() const;

protected:
    // Calls `fn` on every listener present at the moment of delivery.
    void notify(const std::function<void(AdvertListener&)>& fn);

private:
    struct Entry {
        AdvertListener* listener;
        Handle<Component> owner;
        bool owned;
    };
    bool alive(const Entry& e) const { return e.listener && (!e.owned || e.owner); }
    std::vector<Entry> listeners_;
    int notifying_ = 0;
};

// ---- daily rewards ----------------------------------------------------------------------

struct DailyReward {
    std::string unit;     // "diamonds"
    int amount = 0;
    std::string picture;  // sprite name
};

class DailyRewards {
public:
    virtual ~DailyRewards() = default;
    // The reward of a day (1-based); an unknown day is an empty reward.
    virtual DailyReward rewardOfDay(int day) const = 0;
    virtual int dayCount() const = 0;
    // The player claims `day` in the calendar; false when that day cannot be claimed now.
    // A successful claim raises claimPrize(day) from the frame.
    virtual bool claim(int day) = 0;
    // The day the player may claim now, or 0 when there is none (already claimed today).
    virtual int claimableDay() const { return 0; }

    Signal<int>& claimPrize() { return claimPrize_; }

protected:
    Signal<int> claimPrize_;
};

// ---- video -------------------------------------------------------------------------------

class Video {
public:
    virtual ~Video() = default;
    // Plays a clip full screen; `onFinished` is called (from the frame) when it ends.
    // Playing another clip replaces the first, whose callback is then never called.
    virtual void play(const std::string& clipName, std::function<void()> onFinished) = 0;
    virtual bool isPlaying() const = 0;
};

// ---- the set -----------------------------------------------------------------------------

// One of each service, never missing. A new set holds the scripted fakes.
class Services {
public:
    Services();
    virtual ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    GameService& gameService() { return *gameService_; }
    Sharing& sharing() { return *sharing_; }
    StoreReview& storeReview() { return *storeReview_; }
    Adverts& adverts() { return *adverts_; }
    DailyRewards& dailyRewards() { return *dailyRewards_; }
    AddressOpener& addressOpener() { return *addressOpener_; }
    Vibration& vibration() { return *vibration_; }
    Video& video() { return *video_; }

    // Where every implementation posts its callbacks (give it to them when making them).
    CallbackQueue& callbacks() { return *callbacks_; }
    // Delivers the queued callbacks; the services module calls it once per frame.
    int pump() { return callbacks_->pump(); }

    // Null keeps the current one. The screenshot source moves over to a new sharing.
    void setGameService(std::unique_ptr<GameService> s);
    void setSharing(std::unique_ptr<Sharing> s);
    void setStoreReview(std::unique_ptr<StoreReview> s);
    void setAdverts(std::unique_ptr<Adverts> s);
    void setDailyRewards(std::unique_ptr<DailyRewards> s);
    void setAddressOpener(std::unique_ptr<AddressOpener> s);
    void setVibration(std::unique_ptr<Vibration> s);
    void setVideo(std::unique_ptr<Video> s);

private:
    // First: the services post into it and must go before it.
    std::unique_ptr<CallbackQueue> callbacks_;
    std::unique_ptr<GameService> gameService_;
    std::unique_ptr<Sharing> sharing_;
    std::unique_ptr<StoreReview> storeReview_;
    std::unique_ptr<Adverts> adverts_;
    std::unique_ptr<DailyRewards> dailyRewards_;
    std::unique_ptr<AddressOpener> addressOpener_;
    std::unique_ptr<Vibration> vibration_;
    std::unique_ptr<Video> video_;
};

// The set a new world starts with: the scripted fakes.
std::unique_ptr<Services> makeDefaultServices();

}  // namespace engine
