/*
 * Provides the desktop's own game service, sharing, review request, address opener, adverts, daily
 * rewards and video, with no server behind them. Scores, achievements and reward claims live in
 * the world's Store as keys; screens and cards are objects opened through overlay. Results meant
 * for the game are posted to the CallbackQueue with the service as owner, so they run after the
 * call that caused them has returned, and a destructor cancels what is still queued because those
 * callbacks capture this. Adverts and video hang on a CountdownCard whose ended and gone callbacks
 * lead back into the service. installLocalServices builds them all and hands them to the world.
 */
#include "platform/services/local.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/overlay.h"
#include "platform/store.h"
#include "platform/widgets/button.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr Color kDim{0, 0, 0, 0.75f};

// The name goes into the key unchanged: "High Scores" is kept under "svc.leaderboard.High Scores".
// Renaming a board therefore starts a new record.
std::string leaderboardKey(const std::string& name) { return svckeys::leaderboardPrefix + name; }
std::string achievementKey(const std::string& name) { return svckeys::achievementPrefix + name; }

// The whole text must be one number that fits: "120" passes, while "", "120x", " 120" and "+120"
// fail. On "120x" out has already been set to 120, so a caller must not use it after false.
bool parseInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Makes `dir` (and its parents) and proves a file can be written there.
bool writableDir(const std::string& dir, std::string& why) {
    if (dir.empty()) {
        why = "there is no folder to keep the player's profile in";
        return false;
    }
    // The error_code overloads report failure here instead of throwing; a folder that exists
    // already is no error.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        why = "cannot make " + dir + " (" + ec.message() + ")";
        return false;
    }
    const fs::path probe = fs::path(dir) / ".svc-signin";
    {
        // The inner block closes the stream before the probe is removed. The flush matters because
        // a short text sits in the buffer, and a failed write would otherwise go unnoticed until
        // closing.
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!(out << "signed in\n") || !out.flush()) {
            why = dir + " cannot be written";
            return false;
        }
    }
    fs::remove(probe, ec);
    return true;
}

}  // namespace

// ---- game service ----------------------------------------------------------------------

LocalGameService::LocalGameService(World& world, CallbackQueue& queue, std::string profileDir)
    : world_(world), queue_(queue), profileDir_(std::move(profileDir)) {}

// Cancelling comes first because the queued lambdas capture this. The screen goes too, since the
// leaderboard screen carries a button that calls back into this service.
LocalGameService::~LocalGameService() {
    queue_.cancel(this);
    if (Object* s = screen_.get()) world_.destroy(*s);
}

void LocalGameService::initialize() {
    if (initialized_ || signingIn_) return;  // one sign-in at a time
    signingIn_ = true;
    // Answered from the frame, as a device's service would.
    queue_.post(
        [this] {
            // Cleared before the signals, so a listener to signInFailed_ can call initialize again
            // and get a new attempt; after a success initialized_ stops any repeat.
            signingIn_ = false;
            std::string why;
            initialized_ = signIn(why);
            if (initialized_) {
                signInSucceeded_.emit();
            } else {
                logLine("game service: cannot sign in: " + why);
                signInFailed_.emit();
            }
        },
        this);
}

// The player's name is written on each successful sign-in, so the record follows playerName as it
// stands at that moment.
bool LocalGameService::signIn(std::string& why) {
    if (!writableDir(profileDir_, why)) return false;
    world_.store().setString(svckeys::player, playerName);
    return true;
}

// False covers both a missing and an unreadable record; submitScore tells them apart with hasKey.
bool LocalGameService::bestScore(const std::string& leaderboard, int64_t& out) const {
    const std::string key = leaderboardKey(leaderboard);
    Store& store = world_.store();
    if (!store.hasKey(key)) return false;
    return parseInt64(store.getString(key), out);
}

bool LocalGameService::isUnlocked(const std::string& achievement) const {
    return world_.store().getInt(achievementKey(achievement)) == 1;
}

// The result tells whether the service took the score, not whether it was a new best: with 500
// kept, submitting 300 reports true and leaves 500 in place. Not signed in, it reports false and
// the store is untouched.
void LocalGameService::submitScore(const std::string& leaderboard, int64_t score,
                                   std::function<void(bool)> onResult) {
    bool accepted = false;
    if (!initialized_) {
        logLine("game service: not signed in; the score for \"" + leaderboard + "\" is not kept");
    } else {
        accepted = true;
        Store& store = world_.store();
        const std::string key = leaderboardKey(leaderboard);
        int64_t best = 0;
        if (store.hasKey(key) && !bestScore(leaderboard, best)) {
            // Kept aside rather than overwritten: nothing in the record is lost.
            const std::string aside = key + ".damaged";
            logLine("game service: the best score of \"" + leaderboard + "\" cannot be read; it is kept as " + aside);
            // Only the first damaged text is kept aside; a later one does not replace it. The new
            // score is then stored whatever its size, as there is no readable best to compare
            // with.
            if (!store.hasKey(aside)) store.setString(aside, store.getString(key));
            store.setString(key, std::to_string(score));
        } else if (!store.hasKey(key) || score > best) {
            // An equal score writes nothing. The first score of a board is stored even when it is
            // zero or negative, because the missing key is tested before the comparison with best.
            store.setString(key, std::to_string(score));
        }
    }
    if (onResult) queue_.post([fn = std::move(onResult), accepted] { fn(accepted); }, this);
}

void LocalGameService::unlockAchievement(const std::string& name) {
    if (!initialized_) {
        logLine("game service: not signed in; \"" + name + "\" stays locked");
        return;
    }
    // Only names in the achievements list can be unlocked, so a misspelt one leaves no key in the
    // record.
    bool knownName = false;
    for (const auto& a : achievements) knownName = knownName || a == name;
    if (!knownName) {
        logLine("game service: there is no achievement named \"" + name + "\"");
        return;
    }
    // Repeating an unlock is harmless: it ends here without a second write or log line.
    if (isUnlocked(name)) return;
    world_.store().setInt(achievementKey(name), 1);
    logLine("game service: achievement unlocked: " + name);
}

void LocalGameService::showLeaderboard(const std::string& name) {
    if (!initialized_) {
        logLine("game service: not signed in; no leaderboard to show");
        return;
    }
    std::vector<std::string> rows;
    for (const auto& board : leaderboards) {
        // An empty name lets every board through; otherwise only the one that matches exactly.
        if (!name.empty() && board != name) continue;
        int64_t best = 0;
        rows.push_back(board + ": " + (bestScore(board, best) ? std::to_string(best) : std::string("no score yet")));
    }
    if (rows.empty()) rows.push_back("There is no leaderboard named \"" + name + "\"");
    rows.push_back("Signed in as " + playerName);
    // This has to come before the button below, which finds its panel through the screen_ that
    // showScreen sets.
    showScreen("Leaderboards", rows);
    // The achievements are one press away, as on a device's own screen.
    overlay::button(*screen_->findChild("Panel"), "Achievements", "Achievements", {0, -180}, {320, 80},
                    [this] { showAchievements(); });
}

void LocalGameService::showAchievements() {
    if (!initialized_) {
        logLine("game service: not signed in; no achievements to show");
        return;
    }
    std::vector<std::string> rows;
    for (const auto& a : achievements) rows.push_back(a + (isUnlocked(a) ? ": unlocked" : ": locked"));
    showScreen("Achievements", rows);
}

// At most one service screen is kept: the old one is destroyed before the new one opens, which is
// also how the "Achievements" button swaps the leaderboards for the achievements.
void LocalGameService::showScreen(const std::string& title, const std::vector<std::string>& rows) {
    if (Object* old = screen_.get()) world_.destroy(*old);
    Object& root = overlay::open(world_, "GameServiceScreen", kDim);
    Object& box = overlay::panel(root, "Panel", {0, 0}, {500, 700}, overlay::kPanel);
    overlay::text(box, "Title", title, {0, 290}, {480, 80}, 56);
    // Rows go down from 180 in steps of 70, so three rows sit at 180, 110 and 40. The running
    // index keeps their object names apart: "Row0", "Row1", "Row2".
    float y = 180;
    int i = 0;
    for (const auto& row : rows) {
        overlay::text(box, "Row" + std::to_string(i++), row, {0, y}, {480, 60}, 32);
        y -= 70;
    }
    // "Close" works through a handle and the world, not through this or screen_, so it closes the
    // very screen it was built for and does nothing if that is already gone.
    Handle<Object> self(&root);
    World& world = world_;
    overlay::button(box, "Close", "Close", {0, -280}, {240, 80}, [self, &world] {
        if (Object* o = self.get()) world.destroy(*o);
    });
    screen_ = &root;
}

// ---- sharing ---------------------------------------------------------------------------

std::string LocalSharing::defaultPicturesDir() {
    // A variable that is set but empty counts as unset, so the search moves on to HOME and then to
    // an empty result, which shareScreenshot reports as having no folder.
    if (const char* d = std::getenv("XDG_PICTURES_DIR"); d && *d) return d;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/Pictures";
    return {};
}

LocalSharing::LocalSharing(CallbackQueue& queue, std::string picturesDir, Launcher launch)
    : queue_(queue), dir_(std::move(picturesDir)), launch_(std::move(launch)) {}

// "<name>.png", or "<name>-2.png" and up when taken: earlier pictures are never replaced.
std::string LocalSharing::freePath(const std::string& fileName) const {
    std::string base;
    // Separators and control characters become '_', which keeps the file inside dir_: "a/b" gives
    // "a_b". The cast keeps bytes above 127, as in UTF-8 names, from comparing as negative and
    // being replaced.
    for (char c : fileName) base += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    if (base.empty() || base == "." || base == "..") base = "screenshot";
    std::error_code ec;
    fs::path p = fs::path(dir_) / (base + ".png");
    // Numbering starts at 2, so with "run.png" and "run-2.png" present the result is "run-3.png".
    // The bound on n keeps the search finite.
    for (int n = 2; fs::exists(p, ec) && n < 100000; ++n) p = fs::path(dir_) / (base + "-" + std::to_string(n) + ".png");
    return p.string();
}

void LocalSharing::shareScreenshot(const std::string& fileName, const std::string& message,
                                   const std::string& subject, std::function<void(const std::string&)> done) {
    (void)subject;  // the opener has nowhere to put it
    // An empty path stands for failure from here on. Each failing branch leaves or makes it empty,
    // and the posted callback still runs done with it, so the caller hears of a failure too.
    std::string path;
    std::error_code ec;
    if (!source_) {
        logLine("sharing: there is no picture of the screen to share");
    } else if (dir_.empty()) {
        logLine("sharing: there is no pictures folder to save the picture in");
    } else if (fs::create_directories(dir_, ec); ec) {
        logLine("sharing: cannot make " + dir_ + " (" + ec.message() + ")");
    } else {
        path = freePath(fileName);
        if (!source_->writeScreenshot(path)) {
            logLine("sharing: the picture could not be saved as " + path);
            path.clear();
        }
    }
    // Opened from the next frame: by then a capture the renderer deferred is on disk.
    queue_.post(
        [this, path, message, fn = std::move(done)] {
            if (!path.empty()) {
                logLine("sharing: " + path + " \"" + message + "\"");
                std::string error;
                // The path is one element of the argument vector, so spaces in it need no quoting.
                // A failed launch is only logged: the picture is saved, and done still receives
                // its path.
                if (!launch_({"xdg-open", path}, &error)) logLine("sharing: " + error);
            }
            if (fn) fn(path);
        },
        this);
}

void LocalStoreReview::requestReview() {
    ++requests;
    logLine("store review: the player is asked to rate the game");
}

// ---- address opener ----------------------------------------------------------------------

bool LocalAddressOpener::isWebAddress(const std::string& url) {
    auto startsWith = [&](const char* scheme) {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    const std::size_t rest = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
    if (rest == 0 || url.size() > 2048) return false;
    if (url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;  // no host
    // Spaces, control characters and DEL are refused anywhere in the address. Through the cast,
    // bytes above 127 pass.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 32 || c == 127) return false;
    return true;
}

void LocalAddressOpener::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        logLine("address opener: \"" + url + "\" is not an http or https address; not opened");
        return;
    }
    std::string error;
    if (!launch_({"xdg-open", url}, &error)) logLine("address opener: " + error);
}

bool LocalAddressOpener::isPageName(const std::string& name) {
    // Five is the length of ".html", so the bare ending is refused and at least one character must
    // come before it.
    if (name.size() <= 5 || name.size() > 64 || !name.ends_with(".html")) return false;
    // Dots and slashes are not allowed before the ending, so "../help.html" and "a.b.html" fail
    // and openShippedPage cannot be led out of its folders.
    return std::all_of(name.begin(), name.end() - 5, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void LocalAddressOpener::openShippedPage(const std::string& name) {
    if (!isPageName(name)) {
        logLine("address opener: \"" + name + "\" is not a page of the game; not opened");
        return;
    }
    // With folders to search, target starts empty, and staying empty means no folder had the page.
    std::string target = pageDirs_.empty() ? name : std::string();
    for (const std::string& dir : pageDirs_) {
        std::error_code ec;
        const fs::path p = fs::absolute(fs::path(dir) / name, ec);
        if (!ec && fs::is_regular_file(p, ec)) {
            target = "file://" + p.lexically_normal().string();
            break;
        }
    }
    if (target.empty()) {
        logLine("address opener: the game's page " + name + " is not installed");
        return;
    }
    std::string error;
    if (!launch_({"xdg-open", target}, &error)) logLine("address opener: " + error);
}

// ---- adverts -------------------------------------------------------------------------------

LocalAdverts::LocalAdverts(World& world, CallbackQueue& queue) : world_(world), queue_(queue) {}

// The card's callbacks capture this, so after the queue is cancelled a card still on screen is
// closed as well.
LocalAdverts::~LocalAdverts() {
    queue_.cancel(this);
    if (CountdownCard* c = card_.get()) c->close();
}

bool LocalAdverts::known(const std::string& placement) const {
    for (const auto& p : placements)
        if (p == placement) return true;
    return false;
}

void LocalAdverts::initialize(const std::string& gameId, bool testMode) {
    // A second call changes nothing, not even the test mode, and announces no placement again.
    if (initialized_) return;
    initialized_ = true;
    testMode_ = testMode;
    logLine("adverts: local adverts for game " + (gameId.empty() ? std::string("(no id)") : gameId) +
            (testMode ? ", test mode" : ""));
    // Each placement's name is copied into its callback, so later changes to placements do not
    // affect what is announced.
    for (const auto& p : placements)
        queue_.post([this, p] { notify([&](AdvertListener& l) { l.advertReady(p); }); }, this);
}

// One advert plays at a time for the whole service: while playing_ holds a name, no placement is
// ready.
bool LocalAdverts::isReady(const std::string& placement) const {
    return initialized_ && playing_.empty() && known(placement);
}

Object* LocalAdverts::card() const {
    CountdownCard* c = card_.get();
    return c ? c->objectPtr() : nullptr;
}

void LocalAdverts::show(const std::string& placement) {
    if (!isReady(placement)) {
        // The reasons are tested in the same order as in isReady, so the last one is reached only
        // when the placement is unknown.
        const std::string why = !initialized_       ? "the advert service has not been started"
                                : !playing_.empty() ? "an advert is already playing"
                                                    : "there is no placement \"" + placement + "\"";
        // A refused show still reports an error followed by a Failed finish, so a listener waiting
        // for advertFinished is not left hanging.
        queue_.post(
            [this, placement, why] {
                notify([&](AdvertListener& l) { l.advertError(why); });
                notify([&](AdvertListener& l) { l.advertFinished(placement, AdvertResult::Failed); });
            },
            this);
        return;
    }
    // From here until end clears it, isReady is false and another show is refused.
    playing_ = placement;
    Object& root = overlay::open(world_, "AdvertCard", kDim);
    Object& box = overlay::panel(root, "Panel", {0, 0}, {480, 620}, overlay::kPanel);
    overlay::text(box, "Title", testMode_ ? "Test advert" : "Advert", {0, 230}, {440, 80}, 56);
    overlay::text(box, "Message", "Thanks for watching:\nthis keeps Vorsilt free", {0, 90}, {440, 120}, 32);
    Text& countdown = overlay::text(box, "Countdown", std::to_string(static_cast<int>(length)), {0, -50}, {200, 100}, 72);
    Button& skip = overlay::button(box, "Skip", "Skip", {0, -220}, {220, 80}, [this] { end(AdvertResult::Skipped, ""); });
    skip.object().setActive(false);

    auto& card = root.addComponent<CountdownCard>();
    card.seconds = length;
    Handle<Text> countdownText(&countdown);
    Handle<Object> skipObject(&skip.object());
    // The card reports time remaining, so the delay is turned round: with length 5 and skipAfter 2
    // the button appears once 3 seconds or less remain.
    const float skipAt = length - skipAfter;
    card.tick = [countdownText, skipObject, skipAt, shown = static_cast<int>(length)](float remaining) mutable {
        const int whole = static_cast<int>(std::ceil(remaining));  // counts 5 .. 1
        // Rounding up shows 5 for 4.2 seconds left and 4 at exactly 4.0. The lambda remembers the
        // number shown, so the text is rebuilt only when it changes.
        if (whole != shown)
            if (Text* t = countdownText.get()) {
                t->text = std::to_string(whole);
                shown = whole;
            }
        if (remaining <= skipAt)
            if (Object* s = skipObject.get(); s && !s->activeSelf()) s->setActive(true);
    };
    card.ended = [this] { end(AdvertResult::Finished, ""); };
    // The card is already being taken away, so the handle is cleared first; otherwise end would
    // call close on it.
    card.gone = [this] {
        card_.reset();  // going already
        end(AdvertResult::Failed, "the advert was closed before it ended");
    };
    card_ = &card;
    queue_.post([this, placement] { notify([&](AdvertListener& l) { l.advertStarted(placement); }); }, this);
}

// Skipping, running out and losing the card all come through here. The name is swapped out of
// playing_ before the card is closed, so a further call finds it empty and returns: each advert
// shown yields one result.
void LocalAdverts::end(AdvertResult result, const std::string& error) {
    if (playing_.empty()) return;
    std::string placement;
    placement.swap(playing_);
    if (CountdownCard* c = card_.get()) c->close();
    card_.reset();
    queue_.post(
        [this, placement, result, error] {
            if (!error.empty()) notify([&](AdvertListener& l) { l.advertError(error); });
            // Readiness is looked at after this, because a listener may start the next advert from
            // advertFinished, and then nothing is ready to announce.
            notify([&](AdvertListener& l) { l.advertFinished(placement, result); });
            // The next advert of the placement is "loaded" at once.
            if (isReady(placement)) notify([&](AdvertListener& l) { l.advertReady(placement); });
        },
        this);
}

// ---- daily rewards -----------------------------------------------------------------------------

namespace {

// "YYYY-MM-DD" (the year may be longer), else empty.
bool isDateText(const std::string& d) {
    // The dashes are found from the end, which leaves the year free to grow: in "2024-05-09" they
    // are at 7 and 4. Only the shape is checked, not whether the month or day exists.
    if (d.size() < 10 || d[d.size() - 3] != '-' || d[d.size() - 6] != '-') return false;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (i != d.size() - 3 && i != d.size() - 6 && (d[i] < '0' || d[i] > '9')) return false;
    return true;
}

// True when `day` comes after `last`; a `last` that is no date (a damaged record) is no claim.
bool laterDate(const std::string& day, const std::string& last) {
    if (!isDateText(last)) return true;
    if (!isDateText(day)) return false;
    // A longer text means a year with more digits, so "10000-01-01" comes after "9999-12-31"
    // although plain text order says otherwise. At equal length, text order is date order, and the
    // same day is not later.
    return day.size() != last.size() ? day.size() > last.size() : day > last;
}

}  // namespace

// Any failure gives an empty text, which claimableDay takes as no claim today. strftime returns 0
// when the date does not fit in the buffer.
std::string LocalDailyRewards::localDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    char buf[16];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d", &local) == 0) return {};
    return buf;
}

LocalDailyRewards::LocalDailyRewards(Store& store, CallbackQueue& queue, DateSource today)
    // Diamonds, the game's one currency: a claim pays into the balance.
    : rewards{{"diamonds", 10, "gem"}, {"diamonds", 15, "gem"}, {"diamonds", 20, "gem"},
              {"diamonds", 25, "gem"}, {"diamonds", 30, "gem"}, {"diamonds", 40, "gem"},
              {"diamonds", 60, "svc_chest"}},
      store_(store),
      queue_(queue),
      today_(std::move(today)) {}

// Days count from 1 while the vector counts from 0, so day 1 is rewards[0]. A day outside the
// calendar gives a default DailyReward.
DailyReward LocalDailyRewards::rewardOfDay(int day) const {
    if (day < 1 || day > dayCount()) return {};
    return rewards[static_cast<std::size_t>(day - 1)];
}

// The range follows the current size of rewards: if the list is cut to five, a kept 7 is out of
// range and reads as 0, so the next claim is day 1.
int LocalDailyRewards::lastClaimedDay() const {
    const int day = store_.getInt(svckeys::dailyDay);
    if (day < 0 || day > dayCount()) {
        logLine("daily rewards: the record's claimed day reads " + std::to_string(day) +
                "; the calendar carries on from day 1");
        return 0;
    }
    return day;
}

int LocalDailyRewards::claimableDay() const {
    // Without this an empty rewards list would lead to a remainder by zero below.
    if (dayCount() == 0) return 0;
    const std::string today = today_ ? today_() : std::string();
    if (today.empty()) return 0;  // no date, no way to tell one day from the next
    // Only a later day than the last claim's: a clock set back and forward again pays nothing twice.
    if (store_.hasKey(svckeys::dailyDate) && !laterDate(today, store_.getString(svckeys::dailyDate))) return 0;
    // With seven rewards, a last day of 0 gives 1 and 3 gives 4.
    return lastClaimedDay() % dayCount() + 1;  // day 7 wraps to 1
}

// Only the day claimableDay offers is accepted. A claim stores its date, so a second one on the
// same date finds no later day and returns false without touching the record.
bool LocalDailyRewards::claim(int day) {
    const int next = claimableDay();
    if (next == 0 || day != next) return false;
    store_.setInt(svckeys::dailyDay, day);
    store_.setString(svckeys::dailyDate, today_());
    // The prize is announced through the signal after claim has returned, by which time the day
    // and date are already in the store.
    queue_.post([this, day] { claimPrize_.emit(day); }, this);
    return true;
}

// ---- video -------------------------------------------------------------------------------------

LocalVideo::LocalVideo(World& world, CallbackQueue& queue) : world_(world), queue_(queue) {}

LocalVideo::~LocalVideo() {
    queue_.cancel(this);
    close();
}

Object* LocalVideo::card() const {
    CountdownCard* c = card_.get();
    return c ? c->objectPtr() : nullptr;
}

// Works with no card up as well, so play and the destructor call it without checking.
void LocalVideo::close() {
    if (CountdownCard* c = card_.get()) c->close();
    card_.reset();
    playing_ = false;
}

void LocalVideo::play(const std::string& clipName, std::function<void()> onFinished) {
    close();  // a replaced clip never calls back
    // Closing the card is not enough: a clip that has just ended may have its callback waiting in
    // the queue, and this drops it before the new clip starts.
    queue_.cancel(this);
    auto it = clips.find(clipName);
    if (it == clips.end()) {
        // Nothing to hold the screen for; the caller goes on as if it had been watched.
        logLine("video: there is no clip named \"" + clipName + "\"");
        if (onFinished) queue_.post(std::move(onFinished), this);
        return;
    }
    Object& root = overlay::open(world_, "VideoCard", {0.02f, 0.02f, 0.05f, 1});
    overlay::text(root, "Title", it->second.title, {0, 40}, {520, 160}, 110);
    auto& card = root.addComponent<CountdownCard>();
    card.seconds = it->second.seconds;
    // The state is cleared before onFinished is posted, so the callback finds the service idle and
    // can play the next clip. Posting also keeps it from running inside the card's own callback.
    card.ended = [this, fn = std::move(onFinished)] {
        playing_ = false;
        card_.reset();
        if (fn) queue_.post(fn, this);
    };
    // Unlike an advert, a clip that loses its card reports nothing: onFinished is not called.
    card.gone = [this] {
        playing_ = false;  // taken away with its scene: nobody is left waiting
        card_.reset();
    };
    card_ = &card;
    playing_ = true;
}

// ---- installing ----------------------------------------------------------------------------------

void installLocalServices(World& world, const LocalServiceOptions& options) {
    // The game service, adverts and video keep references to the world and its queue, so both must
    // outlive them. Anything the caller held from a service replaced here should be fetched again.
    Services& s = world.services();
    CallbackQueue& q = s.callbacks();
    s.setGameService(std::make_unique<LocalGameService>(world, q, options.profileDir));
    s.setSharing(std::make_unique<LocalSharing>(q, options.picturesDir));
    s.setStoreReview(std::make_unique<LocalStoreReview>());
    s.setAdverts(std::make_unique<LocalAdverts>(world, q));
    s.setDailyRewards(std::make_unique<LocalDailyRewards>(world.store(), q));
    // The launcher is the default one anyway; it is written out only because pageDirs comes after
    // it in the constructor.
    s.setAddressOpener(std::make_unique<LocalAddressOpener>(defaultLauncher(), options.pageDirs));
    s.setVideo(std::make_unique<LocalVideo>(world, q));
}

}  // namespace engine
