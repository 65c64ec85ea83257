#pragma once
// The game service on our own server: signing in creates (or reuses) an anonymous player
// whose secret is kept in the record and sent only as the bearer of each request; every
// finished run's replay is queued in the record (submissions.h) and sent when the
// network allows, with backoff, and the server plays it again before it counts; the
// boards, any entry's replay, the player's name and moving progress to another device
// are read and written through it. Play never waits: every request is answered through
// the callback queue at the start of a frame, and a server that is down, slow or talks
// nonsense only leaves the runs queued.
//
// Achievements are kept as the local service keeps them; "Score over 1000 Points" is
// unlocked from the server's own figure for an accepted run, never from the game's claim.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/http.h"
#include "platform/services/local.h"
#include "platform/services/services.h"

namespace engine {

class Store;
class World;

namespace onlinekeys {
inline constexpr const char* players = "svc.online.players";    // {server: {id, secret, name}}
inline constexpr const char* replaced = "transfer.replaced";     // the record a redeemed code replaced
inline constexpr const char* replacedAt = "transfer.replacedAt";  // its UTC date
}  // namespace onlinekeys

struct OnlineOptions {
    std::string server;     // "http://host:port", or empty for the page's own origin
    std::string profileDir;  // the record's folder (the local achievements need it)
    std::string replayDir;  // where the queued replays are (the record's replays folder)
    std::string watchDir;   // where a fetched replay is written to be shown
    std::function<double()> clock;  // seconds, for the backoff; unset: a steady clock
};

class NetworkGameService final : public GameService {
public:
    static constexpr double kFirstRetry = 2;    // seconds after the first failure
    static constexpr double kLastRetry = 300;   // the backoff stops growing here
    static constexpr std::size_t kMaxReplay = 512 * 1024;
    static constexpr const char* kScoreAchievement = "Score over 1000 Points";
    static constexpr int64_t kAchievementScore = 1000;

    NetworkGameService(World& world, CallbackQueue& queue, std::unique_ptr<HttpTransport> transport,
                       OnlineOptions options);
    ~NetworkGameService() override;

    // ---- GameService ----
    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    void showLeaderboard(const std::string& name) override { local_.showLeaderboard(name); }
    void showAchievements() override { local_.showAchievements(); }
    // The server takes figures only from replays: the score itself is not sent.
    void submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) override;
    void unlockAchievement(const std::string& name) override;
    void submitRun(const std::string& replayFile) override;
    NetworkGameService* online() override { return this; }

    // Sends what is due (a sign-in to retry, the next queued run); once per frame.
    void tick();

    // A server's address: http:// or https://, a host, an optional port and no path.
    // `normal` drops a trailing slash.
    static bool validServerAddress(const std::string& url, std::string* normal, std::string* why);

    // The record's players (onlinekeys::players) with every secret replaced by "(hidden)",
    // for showing the record; text that cannot be read is shown as it is.
    static std::string withoutSecrets(const std::string& players);

    // ---- the player ----
    const std::string& server() const { return options_.server; }
    std::string playerId() const;
    std::string playerName() const;
    // 1 to 16 characters of printable UTF-8 (no control characters, not only spaces).
    static bool validName(const std::string& name, std::string* why = nullptr);
    void setName(const std::string& name, std::function<void(bool ok, const std::string& why)> done);

    // ---- boards and replays ----
    struct Row {
        int64_t rank = 0;
        std::string player, name, date, replay;
        int64_t score = 0;
        bool me = false;
    };
    struct Board {
        bool ok = false;
        std::string error;  // why there is no board to show
        std::string board;
        std::vector<Row> rows;
    };
    static std::string everyoneBoard() { return "high-scores"; }
    static std::string dailyBoard(const std::string& date) { return "daily-" + date; }
    // `aroundMe`: the entries around the player's own (from=me), else the top.
    void fetchBoard(const std::string& board, bool aroundMe, int limit, std::function<void(const Board&)> done);
    // Writes an entry's replay into the watch folder; `path` is empty when it could not.
    void fetchReplay(const std::string& id, std::function<void(const std::string& path, const std::string& why)> done);

    // ---- moving progress ----
    // The record as sent to another device: everything but what belongs to this one (its
    // replays, its board of them, its queue, a record set aside).
    static std::string exportRecord(const Store& store);
    // Replaces this device's progress by `record` (exportRecord's text), keeping the
    // replaced one aside under onlinekeys::replaced; false, with a reason, when `record`
    // cannot be read (nothing is changed then).
    static bool replaceRecord(Store& store, const std::string& record, const std::string& today, std::string* why);
    // Codes are 8 letters and digits; `normal` is the code as the server knows it.
    static bool validCode(const std::string& code, std::string* normal = nullptr);
    void makeTransferCode(std::function<void(const std::string& code, const std::string& why)> done);
    // Fetches the record a code holds; the caller asks the player before replaceRecord.
    void redeemTransferCode(const std::string& code,
                            std::function<void(const std::string& record, const std::string& why)> done);

    // ---- for tests and the Scores screen ----
    bool sending() const { return sending_; }
    int failures() const { return failures_; }
    double nextSendAt() const { return nextSend_; }

private:
    struct Player {
        std::string id, secret, name;
    };
    bool loadPlayer(Player& out) const;
    void savePlayer(const Player& p);
    void signIn(bool explicitly);
    void signedIn();
    void sendNext();
    void failed(double& next, int& count);
    double now() const;
    void request(HttpRequest r, HttpTransport::Done done);

    World& world_;
    CallbackQueue& queue_;
    LocalGameService local_;  // the achievements and their screen
    OnlineOptions options_;
    std::unique_ptr<HttpTransport> transport_;
    bool initialized_ = false;
    bool signingIn_ = false;
    bool wantSignIn_ = false;
    double nextSignIn_ = 0;
    int signInFailures_ = 0;
    bool sending_ = false;
    double nextSend_ = 0;
    int failures_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Replaces the world's game service with the online one (the local services stay for
// the rest).
void installOnlineGameService(World& world, std::unique_ptr<HttpTransport> transport, OnlineOptions options);

}  // namespace engine
