/*
 * Talks to a game server over HTTP with small JSON or binary requests, and keeps what must outlast
 * the process (player, queued runs, progress) in the world's Store. Sign-in sets initialized_,
 * which tick() needs before it sends queued replays, one at a time. Failed sign-ins and sends push
 * their next time back through the same doubling wait. Answers reach their handlers through
 * request(), which drops them once the service is destroyed, while results known without the
 * network are posted to the callback queue. Server text passes type, size and character checks
 * before it is shown, stored or put in a path.
 */
#include "platform/services/online.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/submissions.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

using nlohmann::json;

// With exceptions off, malformed text gives a discarded value, for which is_object() and
// is_array() are false. Callers therefore test the type and need no try block.
json parse(const std::string& s) { return json::parse(s, nullptr, false); }

// Invalid UTF-8 inside a string is written as the replacement character. The library's default
// handler would throw here instead.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A request whose body is JSON text, with the player's secret when there is one.
HttpRequest jsonRequest(const char* method, std::string path, std::string body, std::string bearer = {}) {
    HttpRequest r;
    r.method = method;
    r.path = std::move(path);
    r.body = std::move(body);
    r.contentType = "application/json";
    r.bearer = std::move(bearer);
    return r;
}

// The order of the tests matters: reading a missing key from a const json is undefined, so
// contains() must come before j[k]. A number written as 5.0 is a float to the library and is
// refused.
bool isInt(const json& j, const char* k) { return j.is_object() && j.contains(k) && j[k].is_number_integer(); }
bool isText(const json& j, const char* k) { return j.is_object() && j.contains(k) && j[k].is_string(); }

// Letters, digits and a few marks, as ids, board names and secrets are written: nothing
// that could change a path, a query or a header.
bool token(const std::string& s, std::size_t max, const char* extra = "-_") {
    // The limit counts bytes, and empty text fails, so callers can leave a field empty to mean
    // "not given" and let this test refuse it. With extra = "" only letters and digits pass.
    if (s.empty() || s.size() > max) return false;
    return std::all_of(s.begin(), s.end(), [extra](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::char_traits<char>::find(extra, std::char_traits<char>::length(extra), c) != nullptr;
    });
}

// Decodes UTF-8; false on any malformed, overlong or surrogate sequence.
bool codePoints(const std::string& s, std::vector<uint32_t>& out) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // n is the number of bytes that follow the lead byte, taken from its top bits, or -1 for a
        // byte that cannot start a character. 0xC3 >> 5 is 6, so n is 1.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // The last following byte must lie inside the text. A lone 0xC3 has i + n = 1 and size 1,
        // so it fails. For n = 0 the bound is raised by one, because i itself is already inside.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
        uint32_t cp = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c >> 6) != 2) return false;
            // Each following byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 gives 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest value each length may carry. C0 80 decodes to 0, below 0x80, so this
        // overlong form is refused. shown() relies on that when it works out byte lengths from the
        // values.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

bool printable(uint32_t cp) { return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && cp != 0x2028 && cp != 0x2029; }

// Text from the server, made safe to show: valid UTF-8, no control characters, bounded.
std::string shown(const json& j, const char* k, std::size_t max = 64) {
    if (!isText(j, k)) return {};
    const std::string s = j[k];
    std::vector<uint32_t> cps;
    // A character takes at most four bytes, so text over max * 4 bytes must have more than max
    // characters. It becomes "?" as a whole, like malformed text, and is not cut. Shorter text
    // that still has too many characters is cut in the loop below.
    if (s.size() > max * 4 || !codePoints(s, cps)) return "?";
    std::string out;
    std::size_t n = 0;
    // i counts characters, at is the byte offset of the current one in s, and n counts only those
    // kept. A character that is left out still moves at forward, or later ones would be copied
    // from the wrong bytes.
    for (std::size_t i = 0, at = 0; i < cps.size() && n < max; ++i) {
        const uint32_t cp = cps[i];
        const std::size_t len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (printable(cp)) {
            out.append(s, at, len);
            ++n;
        }
        at += len;
    }
    return out;
}

// The reason a refused run shows, from the server's answer.
std::string refusalReason(const HttpResponse& r) {
    const json j = parse(r.body);
    std::string why = shown(j, "reason", 80);
    return why.empty() ? "refused" : why;
}

std::string answerError(const HttpResponse& r) {
    // Status 0 stands for no HTTP answer at all, so the transport's own error text is used when it
    // has one.
    if (r.status == 0) return r.error.empty() ? "no answer" : r.error;
    return "the server answered " + std::to_string(r.status);
}

// What a transfer leaves where it is: this device's replays and their board, its queue,
// a record set aside, and the device's own player on each server, whose secret is a
// password that never travels inside a record (the other device signs in as itself).
bool deviceOnly(const std::string& key) {
    // Used in both directions: exportRecord leaves these keys out, and replaceRecord neither
    // deletes them nor takes them from incoming rows. The "svc.online." and "transfer." prefixes
    // also cover the keys in onlinekeys and the ".damaged" copy of the players, so a new key under
    // either prefix stays on the device too.
    return key == "scores.board" || key == "scores.board.damaged" || key == "replays.next" ||
           key.starts_with("daily.replay.") || key.starts_with("svc.online.") || key.starts_with("transfer.");
}

}  // namespace

NetworkGameService::NetworkGameService(World& world, CallbackQueue& queue, std::unique_ptr<HttpTransport> transport,
                                       OnlineOptions options)
    : world_(world),
      queue_(queue),
      local_(world, queue, options.profileDir),
      options_(std::move(options)),
      transport_(std::move(transport)) {}

// The flag goes down first, so an answer delivered while the transport is being destroyed does
// nothing. Callbacks posted to the queue carry `this` as their owner, and are cancelled by it
// last.
NetworkGameService::~NetworkGameService() {
    *alive_ = false;
    transport_.reset();  // drops the answers it still owed
    queue_.cancel(this);
}

double NetworkGameService::now() const {
    if (options_.clock) return options_.clock();
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed, so a wait is neither cut short
    // nor stretched. Its values only mean something compared with each other.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void NetworkGameService::request(HttpRequest r, HttpTransport::Done done) {
    // The callback holds its own reference to the flag, so the flag can still be read after the
    // service is gone. This is what lets the handlers passed to request() capture a plain `this`.
    transport_->send(std::move(r), [alive = alive_, fn = std::move(done)](const HttpResponse& resp) {
        if (*alive) fn(resp);
    });
}

// The caller passes its own pair of next time and count, so sign-in and sending back off
// separately. The waits run 2, 4, 8 up to 256 seconds for the eighth failure in a row. The ninth
// would be 512 and is held to 300. The loop stops at the limit, so a large count costs nothing.
void NetworkGameService::failed(double& next, int& count) {
    ++count;
    double wait = kFirstRetry;
    for (int i = 1; i < count && wait < kLastRetry; ++i) wait *= 2;
    next = now() + std::min(wait, kLastRetry);
}

// ---- the player ----------------------------------------------------------------------

bool NetworkGameService::loadPlayer(Player& out) const {
    // Players are kept per server address, so changing server looks up another player and leaves
    // the first one in place. Go by the result and not by `out`, which may be partly filled when
    // this returns false.
    const json all = parse(world_.store().getString(onlinekeys::players, "{}"));
    if (!all.is_object() || !all.contains(options_.server)) return false;
    const json& p = all[options_.server];
    if (!isText(p, "id") || !isText(p, "secret")) return false;
    out.id = p["id"];
    out.secret = p["secret"];
    // The record's text is checked again on each load, because the secret goes into a request
    // header. The wider set of marks allows for base64 and similar secrets. An entry that fails
    // counts as no player, and signIn() then asks for a new one.
    if (!token(out.id, 64) || !token(out.secret, 256, "-_.~+/=")) return false;
    out.name = isText(p, "name") ? p["name"].get<std::string>() : std::string();
    return true;
}

void NetworkGameService::savePlayer(const Player& p) {
    Store& store = world_.store();
    // The whole map is read and written back, so the players of other servers survive. Only this
    // server's entry is rebuilt, from the three fields of Player.
    json all = parse(store.getString(onlinekeys::players, "{}"));
    if (!all.is_object()) {
        logLine(std::string("record: the online players cannot be read; kept as ") + onlinekeys::players + ".damaged");
        // The unreadable text is copied before the new map is written over it below, because it
        // may hold the only copy of other servers' secrets.
        store.setString(std::string(onlinekeys::players) + ".damaged", store.getString(onlinekeys::players));
        all = json::object();
    }
    json row{{"id", p.id}, {"secret", p.secret}};
    if (!p.name.empty()) row["name"] = p.name;
    all[options_.server] = std::move(row);
    store.setString(onlinekeys::players, dump(all));
    store.markDurable();  // a player made on the server is not made again after a power cut
}

std::string NetworkGameService::withoutSecrets(const std::string& players) {
    json all = parse(players);
    if (!all.is_object()) return players;
    // p refers to the value inside `all`, so the assignment changes what is dumped. Entries of
    // another shape are left as they are.
    for (auto& [server, p] : all.items())
        if (p.is_object() && p.contains("secret")) p["secret"] = "(hidden)";
    return dump(all);
}

std::string NetworkGameService::playerId() const {
    Player p;
    return loadPlayer(p) ? p.id : std::string();
}

std::string NetworkGameService::playerName() const {
    Player p;
    return loadPlayer(p) ? p.name : std::string();
}

void NetworkGameService::initialize() {
    local_.initialize();  // the achievements' own sign-in, answered first
    // Repeated calls are harmless to the sign-in: one that is done or under way is not started
    // again. wantSignIn_ stays set after a failure, and tick() retries only because of it.
    if (initialized_ || signingIn_) return;
    wantSignIn_ = true;
    signIn(true);
}

// The flag is set before the signal, so a listener that asks isInitialized() gets true.
void NetworkGameService::signedIn() {
    initialized_ = true;
    signInFailures_ = 0;
    logLine("online: signed in to " + (options_.server.empty() ? std::string("this page's server") : options_.server));
    signInSucceeded_.emit();
}

// signingIn_ stays true until the posted callback or the answer runs, which keeps tick() and
// initialize() from starting a second sign-in and creating a second player. `explicitly` only
// decides whether a failure is announced.
void NetworkGameService::signIn(bool explicitly) {
    signingIn_ = true;
    Player known;
    if (loadPlayer(known)) {
        // The player exists already: signing in needs no answer, so runs queue and the
        // achievements open even while the server is away.
        queue_.post(
            [this] {
                signingIn_ = false;
                signedIn();
            },
            this);
        return;
    }
    request(jsonRequest("POST", "/v1/players", "{}"), [this, explicitly](const HttpResponse& resp) {
        signingIn_ = false;
        const json j = parse(resp.body);
        Player p;
        // For any other status or shape, id and secret stay empty. token() refuses empty text, so
        // the one test below catches all the failures.
        if (resp.status == 201 && isText(j, "id") && isText(j, "secret")) {
            p.id = j["id"];
            p.secret = j["secret"];
        }
        if (!token(p.id, 64) || !token(p.secret, 256, "-_.~+/=")) {
            // The answer is never logged: it may hold a secret.
            logLine("online: cannot sign in (" + (resp.status == 201 ? std::string("the answer cannot be read")
                                                                      : answerError(resp)) +
                    "); tried again later");
            // This sets when tick() may try again. Those retries pass false for `explicitly`, so
            // the failure signal is given only for initialize()'s own attempt, while a later
            // success is still announced.
            failed(nextSignIn_, signInFailures_);
            if (explicitly) signInFailed_.emit();
            return;
        }
        // Saved before the signal, so listeners and the first send can already load the player.
        savePlayer(p);
        signedIn();
    });
}

// The first rule broken gives the reason, and `why` is left alone for a good name. Length is
// counted in code points and not bytes: 16 emoji of one code point each pass with 64 bytes, while
// a letter with a separate combining accent counts as two.
bool NetworkGameService::validName(const std::string& name, std::string* why) {
    std::vector<uint32_t> cps;
    const char* bad = nullptr;
    if (!codePoints(name, cps)) bad = "The name is not valid text";
    else if (cps.empty()) bad = "The name is empty";
    else if (cps.size() > 16) bad = "The name is longer than 16 characters";
    else if (!std::all_of(cps.begin(), cps.end(), printable)) bad = "The name has characters that cannot be shown";
    else if (std::all_of(cps.begin(), cps.end(), [](uint32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000; }))
        bad = "The name is only spaces";
    if (bad && why) *why = bad;
    return bad == nullptr;
}

void NetworkGameService::setName(const std::string& name, std::function<void(bool, const std::string&)> done) {
    std::string why;
    Player p;
    // The comma expression runs only for a valid name with no player, and swaps in its own reason.
    // When the condition is false, p has been filled by loadPlayer and its secret is used below.
    if (!validName(name, &why) || (!loadPlayer(p) && (why = "Not signed in yet", true))) {
        queue_.post([done, why] { done(false, why); }, this);
        return;
    }
    request(jsonRequest("PUT", "/v1/players/me", dump(json{{"name", name}}), p.secret), [this, name, done](const HttpResponse& resp) {
        if (resp.status == 200 || resp.status == 204) {
            // The player is loaded again, because the record may have changed while the request
            // was out. Saving the earlier copy could bring back an old id or secret. If there is
            // no player any more, nothing is written.
            Player now;
            if (loadPlayer(now)) {
                now.name = name;
                savePlayer(now);
            }
            done(true, "");
            return;
        }
        const std::string reason = shown(parse(resp.body), "reason", 80);
        // A 409 has a fixed text, other 4xx answers show the server's reason if it gave one, and
        // the rest, including no answer, are reported as the server being out of reach.
        done(false, resp.status == 409   ? std::string("That name is taken")
                    : !reason.empty() && resp.status >= 400 && resp.status < 500 ? reason
                                                                                  : "Cannot reach the server: " + answerError(resp));
    });
}

// ---- runs ----------------------------------------------------------------------------

void NetworkGameService::submitScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> onResult) {
    (void)leaderboard;
    (void)score;
    // The result says whether the player was signed in at the time of this call, not when the
    // callback runs. Nothing is sent.
    if (onResult) queue_.post([fn = std::move(onResult), ok = initialized_] { fn(ok); }, this);
}

void NetworkGameService::unlockAchievement(const std::string& name) {
    if (name == kScoreAchievement) return;  // the server's figure unlocks it (see sendNext)
    local_.unlockAchievement(name);
}

void NetworkGameService::submitRun(const std::string& replayFile) {
    Store& store = world_.store();
    if (submissions::enqueue(store, replayFile)) store.markDurable();
}

// Both retry times start at 0, so the first send is not held back. sending_ keeps it to one run in
// flight, and a run queued before sign-in waits here until initialized_ is set.
void NetworkGameService::tick() {
    const double t = now();
    if (!initialized_ && !signingIn_ && wantSignIn_ && t >= nextSignIn_) signIn(false);
    if (initialized_ && !sending_ && t >= nextSend_) sendNext();
}

void NetworkGameService::sendNext() {
    Store& store = world_.store();
    const std::vector<submissions::Item> list = submissions::items(store);
    const submissions::Item* item = submissions::firstQueued(list);
    Player p;
    // An empty queue returns without touching nextSend_, so a run added later goes out on the next
    // tick that is due.
    if (!item || !loadPlayer(p)) return;
    // The name is copied because the answer comes after `list`, from which item was taken, has
    // gone out of scope.
    const std::string file = item->file;
    const fs::path path = fs::path(options_.replayDir) / file;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::string bytes;
    // The size is checked before reading, so an oversized file is never loaded. Exactly 512 * 1024
    // = 524288 bytes is still allowed. A file that cannot be opened leaves bytes empty and is
    // caught below.
    if (!ec && size <= kMaxReplay) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
    }
    if (ec || bytes.empty() || size > kMaxReplay) {
        const std::string why = ec ? "its replay file is gone" : "its replay file cannot be read or is too long";
        logLine("online: " + file + " is not sent: " + why);
        // A local file problem ends the run as refused and is not retried, so it cannot block the
        // runs behind it. No backoff is set, and the next tick goes on with the queue.
        submissions::finish(store, file, submissions::Item::Refused, 0, why);
        return;
    }
    HttpRequest r;
    r.method = "POST";
    r.path = "/v1/runs";
    r.body = std::move(bytes);
    r.contentType = "application/octet-stream";
    r.bearer = p.secret;
    sending_ = true;
    request(std::move(r), [this, file](const HttpResponse& resp) {
        // Cleared before the answer is judged, so every path below leaves tick() free to send
        // again.
        sending_ = false;
        Store& store = world_.store();
        const json j = parse(resp.body);
        // A 200 counts only with `accepted` exactly true and a whole-number score. Anything less
        // falls through to the retry at the end, since the run's fate is not known.
        if (resp.status == 200 && j.is_object() && j.contains("accepted") && j["accepted"] == true &&
            isInt(j, "score")) {
            const int64_t score = j["score"].get<int64_t>();
            submissions::finish(store, file, submissions::Item::Accepted, score, "");
            logLine("online: " + file + " accepted with " + std::to_string(score) + " points");
            failures_ = 0;
            nextSend_ = 0;
            // Strictly more is needed: 1000 does not unlock it, 1001 does. The call goes to local_
            // directly, because this class's own unlockAchievement() ignores that name.
            if (score > kAchievementScore) local_.unlockAchievement(kScoreAchievement);
            return;
        }
        // This is the one status that ends a run as refused. Any other failure, even another 4xx,
        // keeps it queued.
        if (resp.status == 422) {
            const std::string why = refusalReason(resp);
            submissions::finish(store, file, submissions::Item::Refused, 0, why);
            logLine("online: " + file + " refused: " + why);
            failures_ = 0;
            nextSend_ = 0;
            return;
        }
        // Down, slow, busy, or an answer that cannot be read: the run stays queued.
        if (failures_ == 0)
            logLine("online: " + file + " was not taken (" +
                    (resp.status == 200 ? std::string("the answer cannot be read") : answerError(resp)) +
                    "); it stays queued and is sent again later");
        // The count rises here and returns to 0 only on a verdict, so the log line above is
        // written once per row of failures and not at every retry.
        failed(nextSend_, failures_);
    });
}

// ---- boards and replays ---------------------------------------------------------------

void NetworkGameService::fetchBoard(const std::string& board, bool aroundMe, int limit,
                                    std::function<void(const Board&)> done) {
    Player p;
    const bool known = loadPlayer(p);
    // The name is checked before it becomes part of the request path. The error is posted, so
    // `done` does not run inside this call.
    if (!token(board, 64) || limit < 1 || limit > 100) {
        Board b;
        b.error = "There is no such board";
        queue_.post([done, b] { done(b); }, this);
        return;
    }
    HttpRequest r;
    // Without a player there is no "me", so the top is asked for instead. For "high-scores" and
    // limit 10 that gives /v1/boards/high-scores?from=top&limit=10, with no bearer.
    r.path = "/v1/boards/" + board + "?from=" + (aroundMe && known ? "me" : "top") + "&limit=" + std::to_string(limit);
    if (known) r.bearer = p.secret;
    request(std::move(r), [board, done, me = p.id](const HttpResponse& resp) {
        Board b;
        b.board = board;
        const json j = parse(resp.body);
        if (resp.status != 200 || !j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
            b.error = resp.status == 200 ? "The server's answer cannot be read" : "Cannot reach the server";
            done(b);
            return;
        }
        for (const json& e : j["entries"]) {
            // One bad entry is skipped and the rest of the board is still shown.
            if (!isInt(e, "rank") || !isInt(e, "score")) continue;
            Row row;
            row.rank = e["rank"].get<int64_t>();
            row.score = e["score"].get<int64_t>();
            row.player = shown(e, "player");
            row.name = shown(e, "name", 16);
            row.date = shown(e, "date", 32);
            const std::string replay = isText(e, "replay") ? e["replay"].get<std::string>() : std::string();
            // The id may later go to fetchReplay(), which applies the same test. A row with an
            // unusable id is kept, with its replay left empty.
            if (token(replay, 64)) row.replay = replay;
            // The comparison works on the cleaned text, because a loaded id has at most 64 plain
            // characters, which shown() leaves unchanged.
            row.me = !me.empty() && row.player == me;
            b.rows.push_back(std::move(row));
            // A cap on what is kept, whatever limit was asked for and however many entries came.
            if (b.rows.size() >= 100) break;
        }
        b.ok = true;
        done(b);
    });
}

void NetworkGameService::fetchReplay(const std::string& id,
                                     std::function<void(const std::string&, const std::string&)> done) {
    // The id goes into both the request path and a file name. token() lets through neither '/' nor
    // '.', so the file stays inside watchDir.
    if (!token(id, 64) || options_.watchDir.empty()) {
        const std::string why = options_.watchDir.empty() ? "there is no folder to keep it in" : "its name is not valid";
        queue_.post([done, why] { done("", why); }, this);
        return;
    }
    HttpRequest r;
    r.path = "/v1/replays/" + id;
    Player p;
    if (loadPlayer(p)) r.bearer = p.secret;
    request(std::move(r), [this, id, done](const HttpResponse& resp) {
        if (resp.status != 200 || resp.body.empty() || resp.body.size() > kMaxReplay) {
            done("", resp.status == 200 ? "the replay is empty or too long" : answerError(resp));
            return;
        }
        std::error_code ec;
        // The result is not looked at here: if the folder is missing, opening the file below fails
        // and is reported there.
        fs::create_directories(options_.watchDir, ec);
        const fs::path path = fs::path(options_.watchDir) / ("watch-" + id + ".vrpl");
        // The bytes go to a side file that is then renamed, so the final name never holds a
        // half-written replay. A rename also replaces a copy fetched earlier.
        const fs::path part = path.string() + ".part";
        {
            // The inner block closes the file before the rename, which Windows can refuse for an
            // open file.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(resp.body.data(), static_cast<std::streamsize>(resp.body.size()));
            // Stream errors stay set, so this one test also catches a failed open or write.
            if (!out.flush()) {
                done("", "it cannot be written to " + part.string());
                return;
            }
        }
        fs::rename(part, path, ec);
        if (ec) done("", "it cannot be written to " + path.string());
        else done(path.string(), "");
    });
}

// ---- moving progress -------------------------------------------------------------------

std::string NetworkGameService::exportRecord(const Store& store) {
    json rows = json::array();
    for (const StoreEntry& e : store.entries()) {
        if (deviceOnly(e.key)) continue;
        json v;
        switch (e.value.type) {
            case StoreType::Int: v = e.value.i; break;
            case StoreType::Float: v = e.value.f; break;
            case StoreType::String: v = e.value.s; break;
        }
        // Each row is [key, type, value], for example ["coins", 1, 250]. replaceRecord() reads
        // type 1 as an integer, 2 as a float and 3 as a string, so StoreType's numbers are part of
        // the format exchanged between devices and must not be renumbered.
        rows.push_back(json::array({e.key, static_cast<int>(e.value.type), std::move(v)}));
    }
    return dump(rows);
}

bool NetworkGameService::replaceRecord(Store& store, const std::string& record, const std::string& today,
                                       std::string* why) {
    const json rows = parse(record);
    auto bad = [why](const char* w) {
        if (why) *why = w;
        return false;
    };
    if (!rows.is_array() || rows.size() > 100000) return bad("The progress in the code cannot be read");
    // Every row is checked and collected here before the store is touched, so a bad row near the
    // end still leaves the progress as it was.
    std::vector<StoreEntry> incoming;
    for (const json& row : rows) {
        if (!row.is_array() || row.size() != 3 || !row[0].is_string() || !row[1].is_number_integer())
            return bad("The progress in the code cannot be read");
        StoreEntry e;
        e.key = row[0];
        const int type = row[1];
        // Such rows are passed over without failing the whole record. The test comes before the
        // value is looked at, so a bad value under a skipped key does no harm either.
        if (e.key.empty() || e.key.size() > 256 || deviceOnly(e.key)) continue;
        if (type == 1 && row[2].is_number_integer()) {
            const int64_t v = row[2];
            // The store holds 32-bit integers. 2147483648 is one past the top and is refused,
            // where a plain cast would wrap it to a negative number.
            if (v < INT32_MIN || v > INT32_MAX) return bad("The progress in the code cannot be read");
            e.value = StoreValue::ofInt(static_cast<int32_t>(v));
        } else if (type == 2 && row[2].is_number()) {
            // is_number() also takes whole numbers, so a float that was written as 3 is still
            // accepted.
            e.value = StoreValue::ofFloat(row[2].get<float>());
        } else if (type == 3 && row[2].is_string()) {
            e.value = StoreValue::ofString(row[2]);
        } else {
            return bad("The progress in the code cannot be read");
        }
        incoming.push_back(std::move(e));
    }
    // Kept aside first, in the same commit: this device's progress is never simply lost.
    const std::string old = exportRecord(store);
    for (const StoreEntry& e : store.entries())
        if (!deviceOnly(e.key)) store.deleteKey(e.key);
    for (const StoreEntry& e : incoming) {
        switch (e.value.type) {
            case StoreType::Int: store.setInt(e.key, e.value.i); break;
            case StoreType::Float: store.setFloat(e.key, e.value.f); break;
            case StoreType::String: store.setString(e.key, e.value.s); break;
        }
    }
    // `old` was exported before the deletions. There is one slot, so a second replacement
    // overwrites the copy kept by the first.
    store.setString(onlinekeys::replaced, old);
    store.setString(onlinekeys::replacedAt, today);
    store.flush();
    return true;
}

bool NetworkGameService::validCode(const std::string& code, std::string* normal) {
    std::string c;
    // Spaces and dashes are dropped and small letters raised, so "ab12-cd34" becomes "AB12CD34".
    // Any other character is kept and makes the test below fail.
    for (char ch : code) {
        if (ch == ' ' || ch == '-') continue;
        c += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    // token() only sets an upper limit, so the exact length is tested on its own. `normal` is left
    // unchanged for a bad code.
    const bool ok = c.size() == 8 && token(c, 8, "");
    if (ok && normal) *normal = c;
    return ok;
}

void NetworkGameService::makeTransferCode(std::function<void(const std::string&, const std::string&)> done) {
    Player p;
    if (!loadPlayer(p)) {
        queue_.post([done] { done("", "Not signed in yet"); }, this);
        return;
    }
    // exportRecord() returns JSON text, so it is put into the body as it is and arrives as a
    // nested array. Passing it through json as a string would quote it, and redeemTransferCode()
    // accepts only an array for `record`.
    request(jsonRequest("POST", "/v1/transfer", "{\"record\":" + exportRecord(world_.store()) + "}", p.secret), [done](const HttpResponse& resp) {
        const json j = parse(resp.body);
        std::string code;
        if ((resp.status == 200 || resp.status == 201) && isText(j, "code") && validCode(j["code"], &code)) {
            done(code, "");
            return;
        }
        done("", resp.status == 0 ? "Cannot reach the server" : "The server gave no code");
    });
}

void NetworkGameService::redeemTransferCode(const std::string& code,
                                            std::function<void(const std::string&, const std::string&)> done) {
    std::string c;
    Player p;
    if (!validCode(code, &c)) {
        queue_.post([done] { done("", "A code is 8 letters and digits"); }, this);
        return;
    }
    // A player is optional here: without one the bearer is empty and the code alone is sent.
    request(jsonRequest("POST", "/v1/transfer/redeem", dump(json{{"code", c}}), loadPlayer(p) ? p.secret : ""), [done](const HttpResponse& resp) {
        const json j = parse(resp.body);
        if (resp.status == 200 && j.is_object() && j.contains("record") && j["record"].is_array()) {
            // The array is turned back into the text form replaceRecord() parses. The store is not
            // changed here.
            done(dump(j["record"]), "");
            return;
        }
        done("", resp.status == 0                       ? "Cannot reach the server"
                 : resp.status == 404 || resp.status == 410 ? "This code is not known, used or expired"
                                                            : "The server did not take the code");
    });
}

bool NetworkGameService::validServerAddress(const std::string& url, std::string* normal, std::string* why) {
    auto no = [why](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const std::size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0) return no("the server's address must start with http:// or https://");
    std::string rest = url.substr(scheme);
    // Only one slash is dropped. A second one stays and is refused by the character test, as are
    // '?', '#' and '@'.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return no("the server's address has no host");
    for (char c : rest) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return no("the server's address must be http(s)://HOST[:PORT], with no path");
    }
    // HOST, [V6] or either with :PORT (1 to 65535).
    const std::size_t close = rest.rfind(']');
    const std::size_t colon = rest.rfind(':');
    // Only a colon after the closing bracket starts a port. In "[::1]" the last colon is at 2 and
    // the bracket at 4, so there is none. In "[::1]:8080" the colon at 5 is past the bracket.
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string port = rest.substr(colon + 1);
        // Length and digits are tested before std::stoi, which would otherwise throw on other text
        // or on a number too large for an int. Five digits can still exceed the range, as 99999
        // does.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return no("the server's address has no valid port after ':'");
        // "::1" would otherwise pass as host ":" with port 1. An earlier colon without brackets
        // shows that it is a bare IPv6 address.
        if (close == std::string::npos && rest.find(':') != colon) return no("an IPv6 host is written in brackets");
    }
    // ":80" passes the port test and is caught here, as is a bracket that is never closed.
    if (rest.front() == ':' || (rest.front() == '[' && close == std::string::npos))
        return no("the server's address has no host");
    if (normal) *normal = url.substr(0, scheme) + rest;
    return true;
}

// ---- installing and the frame's tick ----------------------------------------------------

void installOnlineGameService(World& world, std::unique_ptr<HttpTransport> transport, OnlineOptions options) {
    Services& s = world.services();
    s.setGameService(std::make_unique<NetworkGameService>(world, s.callbacks(), std::move(transport), std::move(options)));
}

namespace {
// After the callbacks' pump, so an answer heard this frame can start the next request.
class OnlineTick final : public WorldSystem {
public:
    explicit OnlineTick(World&) {}
    void update(World& world) override {
        // The service is looked up on every update, so replacing it takes effect at the next one.
        // A service that returns null from online() is skipped.
        if (NetworkGameService* o = world.services().gameService().online()) o->tick();
    }
};
}  // namespace

VORSILT_WORLD_MODULE(-99, OnlineTick);

}  // namespace engine
