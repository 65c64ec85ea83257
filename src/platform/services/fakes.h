#pragma once
// Scripted stand-ins for every platform service: they record each call, answer the way
// the test (or the headless run) asks, and post every answer to the callback queue, so it
// reaches the game only through the frame's pump, in order.
//
// Left alone they behave like a cooperative device: sign-in succeeds, scores are
// accepted, adverts play to the end, videos end at once. A test that wants to watch the
// moment in between sets the "hold" switch and completes the call itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace engine {

class FakeGameService final : public GameService {
public:
    explicit FakeGameService(CallbackQueue& queue) : queue_(queue) {}
    ~FakeGameService() override { queue_.cancel(this); }

    // ---- script ----
    bool signInSucceeds = true;  // how a sign-in started by initialize() ends
    bool holdSignIn = false;     // true: it waits for completeSignIn()
    bool scoresAccepted = true;  // the answer to submitScore
    // Ends the sign-in in progress (or one the service starts on its own).
    void completeSignIn(bool success);
    void signOut() { initialized_ = false; }
    bool signInPending() const { return signInPending_; }

    // ---- what the game did ----
    struct Score {
        std::string leaderboard;
        int64_t score;
        bool operator==(const Score&) const = default;
    };
    int initializeCalls = 0;
    std::vector<std::string> leaderboardsShown;
    int achievementsShown = 0;
    std::vector<Score> scoresSubmitted;
    std::vector<std::string> achievementsUnlocked;

    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    void showLeaderboard(const std::string& name) override { leaderboardsShown.push_back(name); }
    void showAchievements() override { ++achievementsShown; }
    void submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) override;
    void unlockAchievement(const std::string& name) override { achievementsUnlocked.push_back(name); }

private:
    CallbackQueue& queue_;
    bool initialized_ = false;
    bool signInPending_ = false;
};

class FakeSharing final : public Sharing {
public:
    explicit FakeSharing(CallbackQueue& queue) : queue_(queue) {}
    ~FakeSharing() override { queue_.cancel(this); }

    // Folder the picture goes to when a screenshot source is set ("" : the working folder).
    std::string outputDir;

    struct Share {
        std::string fileName, message, subject, picturePath;
        bool operator==(const Share&) const = default;
    };
    std::vector<Share> shares;

    void shareScreenshot(const std::string& fileName, const std::string& message, const std::string& subject,
                         std::function<void(const std::string&)> done) override;

private:
    CallbackQueue& queue_;
};

class FakeStoreReview final : public StoreReview {
public:
    int requests = 0;
    void requestReview() override { ++requests; }
};

class FakeAddressOpener final : public AddressOpener {
public:
    std::vector<std::string> opened;
    std::vector<std::string> pagesOpened;
    void openUrl(const std::string& url) override { opened.push_back(url); }
    void openShippedPage(const std::string& name) override { pagesOpened.push_back(name); }
};

class FakeVibration final : public Vibration {
public:
    int count = 0;
    void vibrate() override { ++count; }
};

class FakeAdverts final : public Adverts {
public:
    explicit FakeAdverts(CallbackQueue& queue) : queue_(queue) {}
    ~FakeAdverts() override { queue_.cancel(this); }

    // ---- script ----
    AdvertResult result = AdvertResult::Finished;  // how a shown advert ends
    bool holdAdverts = false;                      // true: it plays until finishAdvert()
    // Marks a placement loaded; listeners hear "ready" once the service is initialised.
    void setReady(const std::string& placement, bool ready);
    // Ends the advert that is playing (held) with `r`.
    void finishAdvert(AdvertResult r);
    void raiseError(const std::string& message);
    bool playing() const { return !playing_.empty(); }

    // ---- what the game did ----
    struct Init {
        std::string gameId;
        bool testMode;
        bool operator==(const Init&) const = default;
    };
    std::vector<Init> initializations;
    std::vector<std::string> shown;

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement) override;

private:
    void postFinished(const std::string& placement, AdvertResult r);
    CallbackQueue& queue_;
    bool initialized_ = false;
    std::vector<std::string> ready_;
    std::string playing_;
};

class FakeDailyRewards final : public DailyRewards {
public:
    explicit FakeDailyRewards(CallbackQueue& queue) : queue_(queue) {}
    ~FakeDailyRewards() override { queue_.cancel(this); }

    std::vector<DailyReward> rewards;  // day 1 first
    bool acceptClaims = true;          // false: the calendar refuses (already claimed today)
    std::vector<int> claims;           // accepted claims, in order

    DailyReward rewardOfDay(int day) const override;
    int dayCount() const override { return static_cast<int>(rewards.size()); }
    bool claim(int day) override;
    // The day after the last accepted claim (wrapping), or 0 while claims are refused.
    int claimableDay() const override;

private:
    CallbackQueue& queue_;
};

class FakeVideo final : public Video {
public:
    explicit FakeVideo(CallbackQueue& queue) : queue_(queue) {}
    ~FakeVideo() override { queue_.cancel(this); }

    bool holdVideos = false;  // true: a clip plays until finish()
    std::vector<std::string> played;
    void finish();  // ends the clip playing now

    void play(const std::string& clipName, std::function<void()> onFinished) override;
    bool isPlaying() const override { return playing_; }

private:
    void postEnd();
    CallbackQueue& queue_;
    bool playing_ = false;
    uint32_t clip_ = 0;  // bumps with every play, so a replaced clip's end is ignored
    std::function<void()> onFinished_;
};

// The fakes of a set, by their own types (tests).
struct FakeServices {
    FakeGameService& gameService;
    FakeSharing& sharing;
    FakeStoreReview& storeReview;
    FakeAdverts& adverts;
    FakeDailyRewards& dailyRewards;
    FakeAddressOpener& addressOpener;
    FakeVibration& vibration;
    FakeVideo& video;
    // Throws std::logic_error naming the service that a backend has replaced.
    static FakeServices of(Services& services);
};

}  // namespace engine
