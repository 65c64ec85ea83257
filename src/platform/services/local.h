#pragma once
// The services of the desktop game, working on this machine alone: a local player for
// the game service (scores and achievements kept under "svc." keys of the record and
// shown on the service's own screen), pictures shared into the pictures folder and
// opened with the system's opener, a logged review request, a short in-game advert card,
// a seven-day reward calendar and a title card for videos. Everything they show runs on
// real time and is built from ordinary objects in the current scene.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/services/launch.h"
#include "platform/services/services.h"

namespace engine {

class CountdownCard;
class Store;
class World;

// Record keys of the local services: all under "svc.", apart from the game's own.
namespace svckeys {
inline constexpr const char* player = "svc.player";
inline constexpr const char* leaderboardPrefix = "svc.leaderboard.";  // + name: best score, decimal text
inline constexpr const char* achievementPrefix = "svc.achievement.";  // + name: 1 once unlocked
inline constexpr const char* dailyDay = "svc.daily.day";              // last claimed day, 1..7
inline constexpr const char* dailyDate = "svc.daily.date";            // local date of that claim, YYYY-MM-DD
}  // namespace svckeys

// ---- game service ----------------------------------------------------------------------

class LocalGameService final : public GameService {
public:
    // Signing in needs a profile folder that can be written (the record's folder): on a
    // machine where it cannot, the sign-in fails, as a service with no account would.
    LocalGameService(World& world, CallbackQueue& queue, std::string profileDir);
    ~LocalGameService() override;

    std::string playerName = "Local player";
    std::vector<std::string> leaderboards{"High Scores"};
    std::vector<std::string> achievements{"Connect Play Services", "Score over 1000 Points"};

    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    void showLeaderboard(const std::string& name) override;
    void showAchievements() override;
    void submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) override;
    void unlockAchievement(const std::string& name) override;

    // The kept best of a leaderboard; false when there is none (or it cannot be read).
    bool bestScore(const std::string& leaderboard, int64_t& out) const;
    bool isUnlocked(const std::string& achievement) const;
    // The screen the service shows now, if any.
    Object* screen() const { return screen_.get(); }

private:
    bool signIn(std::string& why);
    void showScreen(const std::string& title, const std::vector<std::string>& rows);
    World& world_;
    CallbackQueue& queue_;
    std::string profileDir_;
    bool initialized_ = false;
    bool signingIn_ = false;
    Handle<Object> screen_;
};

// ---- sharing, review, address opener ------------------------------------------------------

class LocalSharing final : public Sharing {
public:
    // $XDG_PICTURES_DIR, else $HOME/Pictures; empty when neither is set.
    static std::string defaultPicturesDir();

    LocalSharing(CallbackQueue& queue, std::string picturesDir, Launcher launch = defaultLauncher());
    ~LocalSharing() override { queue_.cancel(this); }

    void shareScreenshot(const std::string& fileName, const std::string& message, const std::string& subject,
                         std::function<void(const std::string&)> done) override;

private:
    std::string freePath(const std::string& fileName) const;
    CallbackQueue& queue_;
    std::string dir_;
    Launcher launch_;
};

// No store sells the desktop game or the page: the request is only logged, and the game
// offers no "Rate" (available() is false).
class LocalStoreReview final : public StoreReview {
public:
    int requests = 0;
    void requestReview() override;
    bool available() const override { return false; }
};

// Opens http and https addresses only; anything else is refused with a log line. A shipped
// page is looked for in `pageDirs`, in order, and opened as a file:// address; with no
// folders (the browser) its plain name is handed on, which the page opens beside itself.
class LocalAddressOpener final : public AddressOpener {
public:
    explicit LocalAddressOpener(Launcher launch = defaultLauncher(), std::vector<std::string> pageDirs = {})
        : launch_(std::move(launch)), pageDirs_(std::move(pageDirs)) {}
    static bool isWebAddress(const std::string& url);
    // A plain file name of a page: letters, digits, '-', '_', ending in ".html".
    static bool isPageName(const std::string& name);
    void openUrl(const std::string& url) override;
    void openShippedPage(const std::string& name) override;

private:
    Launcher launch_;
    std::vector<std::string> pageDirs_;
};

// ---- adverts ------------------------------------------------------------------------------

class LocalAdverts final : public Adverts {
public:
    LocalAdverts(World& world, CallbackQueue& queue);
    ~LocalAdverts() override;

    float length = 5;     // seconds of real time an advert plays
    float skipAfter = 2;  // the "Skip" button shows after this long
    std::vector<std::string> placements{"rewardedVideo"};

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement) override;

    // The card on screen now, if any (tests press its "Skip").
    Object* card() const;
    bool playing() const { return !playing_.empty(); }

private:
    void end(AdvertResult result, const std::string& error);
    bool known(const std::string& placement) const;
    World& world_;
    CallbackQueue& queue_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string playing_;
    Handle<CountdownCard> card_;
};

// ---- daily rewards -------------------------------------------------------------------------

// Seven days, one claim per calendar day (the local date), in order; after day 7 the
// next claim is day 1 again. A missed day does not break the run: the next claim is
// simply the next day.
class LocalDailyRewards final : public DailyRewards {
public:
    using DateSource = std::function<std::string()>;  // "YYYY-MM-DD"
    static std::string localDate();

    LocalDailyRewards(Store& store, CallbackQueue& queue, DateSource today = &LocalDailyRewards::localDate);
    ~LocalDailyRewards() override { queue_.cancel(this); }

    std::vector<DailyReward> rewards;  // day 1 first; seven by default

    DailyReward rewardOfDay(int day) const override;
    int dayCount() const override { return static_cast<int>(rewards.size()); }
    bool claim(int day) override;
    int claimableDay() const override;

private:
    int lastClaimedDay() const;
    Store& store_;
    CallbackQueue& queue_;
    DateSource today_;
};

// ---- video ---------------------------------------------------------------------------------

// "Plays" a clip as a full-screen title card held for its length.
class LocalVideo final : public Video {
public:
    struct Clip {
        std::string title;
        float seconds = 2;
    };
    LocalVideo(World& world, CallbackQueue& queue);
    ~LocalVideo() override;

    std::map<std::string, Clip> clips{{"intro", {"VORSILT", 2.5f}}};

    void play(const std::string& clipName, std::function<void()> onFinished) override;
    bool isPlaying() const override { return playing_; }
    Object* card() const;

private:
    void close();
    World& world_;
    CallbackQueue& queue_;
    bool playing_ = false;
    Handle<CountdownCard> card_;
};

// ---- installing them -------------------------------------------------------------------------

struct LocalServiceOptions {
    std::string profileDir;   // the record's folder: signing in needs it writable
    std::string picturesDir;  // where shared pictures go
    std::vector<std::string> pageDirs;  // where the pages shipped with the game may be
};
// Replaces every service of `world` but vibration with the local ones.
void installLocalServices(World& world, const LocalServiceOptions& options);

}  // namespace engine
