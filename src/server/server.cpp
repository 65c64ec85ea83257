/*
 * Answers the game's HTTP API and, when a web folder is given, serves the page's files.
 * Server::start checks the options, builds the database, storage and verifier, registers the
 * routes and binds the port; run then serves until stop. Each /v1/ handler runs inside guarded,
 * which takes a rate-limit token for the address and makes sure the schema exists before the
 * handler turns to storage. A submitted run passes the verifier before it is committed. Worker
 * threads share one Impl, whose counters, rate limits, file cache and migration state are kept
 * behind mutexes or an atomic.
 */
#include "server/server.h"

#include <brotli/encode.h>
#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/crypto.h"
#include "server/db.h"
#include "server/limits.h"
#include "server/storage.h"
#include "server/verifier.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace vorsilt::server {

namespace {

// Wall-clock milliseconds since 1970, for times that are stored or shown. It can jump when the
// system clock is set, so the body deadline uses steady_clock instead.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// UTC with milliseconds: 1500 gives "1970-01-01T00:00:01.500Z". gmtime_r fills a local tm, so
// threads do not share a buffer.
std::string isoTime(int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

// One JSON line a request or event, on stderr. Never a secret: no header, no body.
void logLine(json line) {
    // One mutex for the whole process keeps lines from different threads from mixing. The text is
    // built before the lock is taken, so the lock covers the write alone.
    static std::mutex mutex;
    json out = {{"time", isoTime(nowMs())}};
    out.update(line);
    // Request paths may hold bytes that are not UTF-8; the replace handler puts a substitute
    // character there, where the default would throw.
    const std::string text = out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// httplib's pool keeps every accepted connection in an unbounded list; this one blocks the
// accepting thread instead when `max` wait, so a flood fills the kernel's backlog, not memory.
class BoundedPool final : public httplib::TaskQueue {
public:
    // Both numbers are raised to at least 1: without a thread no job would run, and with no room
    // enqueue would block for good. The threads start in the constructor's body, when every member
    // they touch is already built.
    BoundedPool(int threads, int max) : max_(static_cast<std::size_t>(std::max(1, max))) {
        for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() override { shutdown(); }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        // max_ counts waiting jobs, not the ones being run: with 4 threads and a max of 8, up to
        // 12 connections are held before the acceptor blocks. stopping_ also ends the wait, so a
        // shutdown cannot leave the acceptor stuck here.
        room_.wait(lock, [&] { return jobs_.size() < max_ || stopping_; });
        jobs_.push_back(std::move(fn));
        ready_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            // The destructor calls shutdown again after an explicit one; with the threads already
            // joined there is nothing left to do.
            if (stopping_ && threads_.empty()) return;
            stopping_ = true;
        }
        // stopping_ was set under the mutex, so a thread either sees it when it tests its
        // condition or is already waiting and gets this wake-up.
        ready_.notify_all();
        room_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
                // Reached with an empty queue only when stopping, so jobs queued before the
                // shutdown still run before the threads are joined.
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // One job left the queue, so one blocked enqueue can go on. The job then runs without
            // the lock, or the pool would handle one connection at a time.
            room_.notify_one();
            fn();
        }
    }
    std::size_t max_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Counters for /metrics.
struct Metrics {
    // Guards the three maps. count takes it for one increment, metricsText for the whole time it
    // reads them.
    std::mutex mutex;
    std::map<std::string, uint64_t> requests;       // by status
    std::map<std::string, uint64_t> verifications;  // by verdict
    std::map<std::string, uint64_t> refusals;       // by reason
    void count(std::map<std::string, uint64_t>& m, const std::string& key) {
        std::lock_guard lock(mutex);
        // A key seen for the first time starts at 0 and becomes 1.
        ++m[key];
    }
};

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Bytes that are not UTF-8 are replaced rather than making dump throw while an answer is being
    // built.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, {{"error", message}});
}

// ---- the page's files, compressed once and kept ----
class WebFiles {
public:
    // Resolved once, so that serve compares two canonical paths; a root written with ".." or
    // reached through a link would otherwise match no file.
    explicit WebFiles(std::string root) : root_(fs::weakly_canonical(root).string()) {}
    bool serve(const httplib::Request& req, httplib::Response& res) {
        std::string path = req.path;
        // A folder stands for its index page: "/" becomes "/index.html".
        if (path.empty() || path.back() == '/') path += "index.html";
        std::error_code ec;
        // substr(1) drops the leading slash; joined with it, the path would be absolute and
        // replace root_.
        const fs::path file = fs::weakly_canonical(fs::path(root_) / path.substr(1), ec);
        // Only files inside the folder: "..", links out of it and odd paths are not served.
        const std::string f = file.string();
        // The character after the root must be a slash, or the prefix test alone would let
        // "/srv/web2/a" pass for the root "/srv/web".
        if (ec || f.compare(0, root_.size(), root_) != 0 || (f.size() > root_.size() && f[root_.size()] != '/') ||
            !fs::is_regular_file(file, ec))
            return false;
        const std::string accept = req.get_header_value("Accept-Encoding");
        // Brotli wins when the client names both, and an empty string means the bytes go out as
        // they are. The choice is part of the cache key, so each form of a file is kept by itself.
        const std::string encoding = accept.find("br") != std::string::npos     ? "br"
                                     : accept.find("gzip") != std::string::npos ? "gzip"
                                                                                : "";
        // The file's write time is stored beside its cached bytes; a file changed on disk no
        // longer matches and is read and compressed again, without a restart.
        const auto stamp = fs::last_write_time(file, ec).time_since_epoch().count();
        std::shared_ptr<const std::string> body;
        {
            std::lock_guard lock(mutex_);
            auto it = cache_.find({f, encoding});
            if (it != cache_.end() && it->second.stamp == stamp) body = it->second.bytes;
        }
        if (!body) {
            // Reading and compressing happen without the lock, so a large file does not hold up
            // requests for others. Two first requests for one file may both do the work; the later
            // one's result stays in the cache.
            std::ifstream in(file, std::ios::binary);
            std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto made = std::make_shared<std::string>(compress(raw, encoding));
            std::lock_guard lock(mutex_);
            // The page is a few megabytes; a folder far bigger is served but not all kept.
            if (kept_ + made->size() < (64u << 20)) {
                kept_ += made->size();
                cache_[{f, encoding}] = {stamp, made};
            }
            body = made;
        }
        res.status = 200;
        if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
        // The same path has up to three different bodies, and a cache in between must not give a
        // brotli body to a client that asked for none.
        res.set_header("Vary", "Accept-Encoding");
        // The service worker and the page's entry must be fetched fresh to see an update.
        res.set_header("Cache-Control", "no-cache");
        // The page learns from this that its own origin is a game server (pre.js).
        res.set_header("X-Vorsilt-Server", "1");
        // Sent through a provider of known length: httplib compresses plain bodies itself
        // (and would compress these twice) but leaves a provider's bytes as they are.
        res.set_content_provider(body->size(), mime(file.extension().string()),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // The lambda holds its own shared_ptr, so the bytes live
                                     // until the answer is sent even if the cache entry is
                                     // replaced meanwhile.
                                     return sink.write(body->data() + offset, length);
                                 });
        return true;
    }

private:
    static std::string mime(const std::string& ext) {
        static const std::map<std::string, std::string> types = {
            {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
            {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
            {".json", "application/json"},          {".webmanifest", "application/manifest+json"},
            {".wasm", "application/wasm"},          {".data", "application/octet-stream"},
            {".png", "image/png"},                  {".svg", "image/svg+xml"},
            {".ico", "image/x-icon"},               {".txt", "text/plain; charset=utf-8"},
            {".ogg", "audio/ogg"},                  {".wav", "audio/wav"},
            {".ttf", "font/ttf"},
        };
        auto it = types.find(ext);
        // An unknown extension is sent as plain bytes, with no guess from its content.
        return it == types.end() ? "application/octet-stream" : it->second;
    }
    static std::string compress(const std::string& raw, const std::string& encoding) {
        if (encoding == "br") {
            // The buffer has room for the worst case; the encoder then writes the real length into
            // size, and the result is cut to it.
            std::string out(BrotliEncoderMaxCompressedSize(raw.size()), '\0');
            std::size_t size = out.size();
            if (BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                      reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())))
                return out.substr(0, size);
        }
        if (encoding == "gzip") {
            z_stream z{};
            // Window bits of 31 are zlib's 15 plus 16, which asks for a gzip header and trailer
            // instead of the zlib ones that Z_DEFLATED data has by default.
            deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH
            // can write everything.
            std::string out(deflateBound(&z, raw.size()), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_FINISH);
            out.resize(z.total_out);
            deflateEnd(&z);
            return out;
        }
        return raw;
    }
    struct Kept {
        // Write time of the file these bytes were made from.
        long long stamp;
        std::shared_ptr<const std::string> bytes;
    };
    std::string root_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Kept> cache_;
    std::size_t kept_ = 0;
};

}  // namespace

// ---- names ----

bool validName(const std::string& name) {
    // Counts code points, not bytes: sixteen two-byte letters take 32 bytes and still fit. The
    // loop decodes the UTF-8 by hand and refuses the name at the first bad sequence.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        uint32_t cp;
        std::size_t len;
        // The lead byte's high bits give the length, and its remaining bits start the code point.
        // A continuation byte in this place, such as 0x80, matches no case and is refused.
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else return false;
        // Checked before the next loop reads name[i + k], so a sequence cut off at the end of the
        // name is not read past it.
        if (i + len > name.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(name[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29,
            // which is 0xE9.
            cp = cp << 6 | (cc & 0x3F);
        }
        // Overlong forms, surrogates and what lies past Unicode are not UTF-8.
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        // least holds the smallest code point each length may carry. C0 AF decodes to 0x2F in two
        // bytes, below 0x80, so it is refused as a longer spelling of "/".
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Not printable: controls, and marks that show nothing or turn text around.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
            (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
            (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
            (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000)
            return false;
        i += len;
        ++chars;
    }
    // Blank names show as no name at all.
    return chars >= 1 && chars <= 16 && name.find_first_not_of(' ') != std::string::npos;
}

// ---- origins ----

std::string badOrigin(const std::string& origin) {
    // Returns why an origin cannot be used, or an empty string when it can. allowedOrigin compares
    // text exactly, so an entry in a form browsers do not send would silently match nothing; start
    // refuses it here instead.
    if (origin == "*")
        return "'*' would let every site's page act for the players who open it; list each origin";
    const std::size_t sep = origin.find("://");
    if (sep == std::string::npos) return "not scheme://host[:port], e.g. https://play.example.com";
    const std::string scheme = origin.substr(0, sep), rest = origin.substr(sep + 3);
    if (scheme != "http" && scheme != "https") return "the scheme is http or https, in lower case";
    if (rest.empty()) return "not scheme://host[:port]: the host is missing";
    if (rest.find_first_of("/?#") != std::string::npos)
        return "an origin has no path, query or fragment: scheme://host[:port]";
    std::string host = rest, port;
    bool hasPort = false;
    // An IPv6 host has colons of its own, so the port's colon is looked for after the bracket:
    // "[::1]:8080" splits into "[::1]" and "8080". Without a closing bracket no colon is found,
    // and the host check below refuses the whole text.
    const std::size_t colon = rest.front() == '[' ? rest.find(':', rest.find(']')) : rest.find(':');
    if (colon != std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // Kept apart from port, because "host:" has a colon and an empty port and must be refused,
        // while "host" is fine.
        hasPort = true;
    }
    if (host.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
        return "the host is written in lower case, as browsers send it";
    // From position 1 on, the first character outside the hex digits, colon and dot has to be the
    // final bracket, so nothing else can stand inside or after the pair. This checks the
    // characters, not that the address is a valid one.
    const bool v6 = host.size() > 2 && host.front() == '[' && host.back() == ']' &&
                    host.find_first_not_of("0123456789abcdef:.", 1) == host.size() - 1;
    // Dots may separate labels but not begin, end or double up, so "a..b" and "a." fail. An IPv4
    // address passes as a name.
    const bool name = !host.empty() && host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos &&
                      host.front() != '.' && host.back() != '.' && host.find("..") == std::string::npos;
    if (!v6 && !name) return "not scheme://host[:port]: the host is a name, an IPv4 address or an [IPv6] one";
    if (hasPort) {
        // The length and digit tests come before stol, so it gets at most five digits and can
        // neither throw nor overflow. A leading zero is refused, which rules out port 0 and
        // spellings like "080".
        if (port.empty() || port.size() > 5 || port.front() == '0' ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stol(port) > 65535)
            return "the port is 1 to 65535";
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            return "browsers leave the scheme's own port out: write " + scheme + "://" + host;
    }
    return "";
}

// ---- the service ----

struct Server::Impl {
    // Declared first because the rate limits below are built from it in the constructor, and
    // members are initialised in the order of declaration.
    ServerOptions options;
    std::unique_ptr<Database> db;
    // Made over *db and declared after it, so it is destroyed before the database it refers to.
    std::unique_ptr<Storage> storage;
    std::unique_ptr<Verifier> verifier;
    std::unique_ptr<WebFiles> web;
    httplib::Server http;
    Metrics metrics;
    // Four separate budgets: perAddress, redeems and newPlayers are keyed by the remote address,
    // perPlayerRuns by the player's id.
    RateLimit perAddress, perPlayerRuns, redeems, newPlayers;
    // Set once and not cleared again. It is atomic because ready reads it before taking the
    // migrating mutex.
    std::atomic<bool> migrated{false};
    std::mutex migrating;
    // Milliseconds of the last attempt, guarded by migrating. Zero lets the first attempt through
    // at once.
    int64_t lastMigrateTry = 0;
    int boundPort = 0;
    int listenFd = -1;

    // options.clock, when set, replaces the wall clock for stored times and expiry; log times and
    // the migration's retry interval keep using nowMs.
    int64_t now() const { return options.clock ? options.clock() : nowMs(); }

    explicit Impl(ServerOptions o)
        : options(std::move(o)),
          perAddress(options.addressRate, options.addressBurst),
          perPlayerRuns(options.runRate, options.runBurst),
          redeems(options.redeemPerMinute / 60.0, options.redeemBurst),
          newPlayers(options.playersPerMinute / 60.0, options.playersBurst) {}

    // The schema is made on the first request the database answers, so a server started
    // while the database is down comes up and serves 503 until it is back.
    bool ready() {
        // Once the schema is there, requests pass without touching the mutex. The second test,
        // under the lock, serves those that waited while another thread was migrating.
        if (migrated) return true;
        std::lock_guard lock(migrating);
        if (migrated) return true;
        const int64_t t = nowMs();
        // While the database is down, an attempt is made at most every half second; requests in
        // between get false at once instead of each waiting for a connection to fail.
        if (t - lastMigrateTry < 500) return false;
        lastMigrateTry = t;
        try {
            storage->migrate();
            migrated = true;
            logLine({{"event", "database"}, {"status", "ready"}, {"schema", storage->schemaVersion()}});
        } catch (const std::exception& e) {
            // The failure is logged, not thrown; migrated stays false, so a later request tries
            // again.
            logLine({{"event", "database"}, {"status", "unavailable"}, {"detail", e.what()}});
        }
        return migrated;
    }

    void refuse(httplib::Response& res, int status, const std::string& reason, const std::string& detail,
                const std::string& player, bool run) {
        // Counts, logs and answers a refusal in one place, so the metrics and the log agree. The
        // reason is a short fixed key for both; what varies goes into detail.
        metrics.count(metrics.refusals, reason);
        logLine({{"event", "refusal"}, {"reason", reason}, {"detail", detail}, {"player", player}});
        // With run set the body has the shape of a run's answer, {"accepted": false, "reason":
        // ...}; otherwise it is {"error": ...}. Refusals made by guarded, player and readBody use
        // the second shape for runs too, so a client has to understand both.
        json body = run ? json{{"accepted", false}, {"reason", reason}} : json{{"error", reason}};
        if (!detail.empty()) body["detail"] = detail;
        if (status == 429 || status == 503) res.set_header("Retry-After", status == 429 ? "5" : "2");
        sendJson(res, status, body);
    }

    // Every handler runs through here: the database being down is a 503, never a crash.
    template <class F>
    void guarded(const httplib::Request& req, httplib::Response& res, F&& body) {
        try {
            // The address is charged before the database is touched, so a flood from one address
            // costs no connection.
            if (!perAddress.take(req.remote_addr)) {
                refuse(res, 429, "too many", "requests from this address", "", false);
                return;
            }
            if (!ready()) {
                refuse(res, 503, "database unavailable", "", "", false);
                return;
            }
            // The exception classes below are tested in order. DbUnavailable and DbConflict derive
            // from std::exception, so they must be caught before it or they would turn into 500s;
            // DbError has no clause of its own and ends there.
            body();
        } catch (const DbUnavailable& e) {
            refuse(res, 503, "database unavailable", e.what(), "", false);
        } catch (const DbConflict& e) {
            refuse(res, 503, "database busy", e.what(), "", false);
        } catch (const std::exception& e) {
            // The exception's text goes to the log, and the client is told only that something
            // failed inside.
            logLine({{"event", "error"}, {"path", req.path}, {"detail", e.what()}});
            sendError(res, 500, "internal error");
        }
    }

    // The player whose secret the request carries, or nothing (and a 401 sent).
    std::optional<Player> player(const httplib::Request& req, httplib::Response& res) {
        const std::string auth = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        std::string secret = auth.rfind(prefix, 0) == 0 ? auth.substr(prefix.size()) : "";
        // Secrets are 64 lower-case hex digits as newSecret makes them. Text of another shape
        // cannot match, so it is turned away without a query.
        const bool wellFormed =
            secret.size() == 64 && secret.find_first_not_of("0123456789abcdef") == std::string::npos;
        std::optional<Player> p;
        // The lookup goes by the secret's SHA-256, the same digest that was stored when the player
        // was made; the secret itself is not handed to storage.
        if (wellFormed) p = storage->playerBySecret(sha256Hex(secret));
        if (!p) {
            res.set_header("WWW-Authenticate", "Bearer");
            refuse(res, 401, "bad token", auth.empty() ? "no Authorization header" : "unknown or malformed secret", "",
                   false);
        }
        return p;
    }

    // Reads a body of at most `max` bytes that must arrive within the body deadline; false
    // (with the answer sent) when it is too big or too slow.
    bool readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                  std::size_t max, std::string& body) {
        const std::string declared = req.get_header_value("Content-Length");
        // At most 18 digits are accepted, which fit 64 bits, so stoull below cannot throw. A
        // longer or odd value counts as no length given, and the limit is then enforced while
        // reading.
        const bool hasLength = !declared.empty() && declared.size() < 19 &&
                               declared.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t length = hasLength ? std::stoull(declared) : 0;
        // A declared length over the limit is refused before any of the body is read.
        if (hasLength && length > max) {
            refuse(res, 413, "too long", "at most " + std::to_string(max / 1024) + " KB", "", false);
            return false;
        }
        // One deadline for the whole body. The socket's read timeout starts again with each read,
        // so a client sending a byte now and then would get past that one alone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.bodyTimeoutMs);
        bool big = false, slow = false;
        const bool whole = reader([&](const char* data, std::size_t n) {
            // The assignment yields true and its negation false, which tells the reader to stop;
            // the flag remembers why. Tested before the append, so body does not grow past max.
            if (body.size() + n > max) return !(big = true);
            if (std::chrono::steady_clock::now() > deadline) return !(slow = true);
            body.append(data, n);
            return true;
        });
        // A stop by either flag also makes the reader return false, so both are tested before the
        // truncated case or they would be reported as a body that ended early.
        if (big) refuse(res, 413, "too long", "at most " + std::to_string(max / 1024) + " KB", "", false);
        else if (slow) refuse(res, 408, "too slow", "the body took too long to arrive", "", false);
        else if (!whole || (hasLength && body.size() != length))
            refuse(res, 400, "truncated", "the body ended early", "", false);
        else return true;
        return false;
    }

    // ---- pages on other origins ----
    // A browser lets a page on another origin read the API's answers only when they name
    // that origin. Answers to other origins are sent as ever; their browsers keep them from
    // the page. The page sends its secret as a Bearer header, never a cookie, so no
    // credentials are allowed.
    static bool api(const std::string& path) { return path.rfind("/v1/", 0) == 0; }
    bool allowedOrigin(const std::string& origin) const {
        return std::find(options.allowOrigins.begin(), options.allowOrigins.end(), origin) !=
               options.allowOrigins.end();
    }
    // A browser sends Origin on its own origin's posts too: the page served with --web.
    static bool sameOrigin(const httplib::Request& req, const std::string& origin) {
        const std::size_t sep = origin.find("://");
        return sep != std::string::npos && origin.compare(sep + 3, std::string::npos, req.get_header_value("Host")) == 0;
    }
    // A preflight from an allowed origin: what the page's requests may carry, kept by the
    // browser for two hours (the most Chromium keeps).
    bool preflight(const httplib::Request& req, httplib::Response& res) {
        // False leaves the request to normal routing. No OPTIONS route is registered, so a
        // preflight from an origin not on the list gets no permission headers.
        if (req.method != "OPTIONS" || !api(req.path) || !allowedOrigin(req.get_header_value("Origin"))) return false;
        // The origin itself is not named here: the post-routing handler calls originHeaders for
        // this answer too, and that adds Access-Control-Allow-Origin.
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "7200");
        return true;
    }
    void originHeaders(const httplib::Request& req, httplib::Response& res) {
        if (options.allowOrigins.empty() || !api(req.path)) return;
        // Whether an answer can be read depends on the Origin it was asked with: a cache in
        // between (replays are cached for a year) must keep them apart.
        res.set_header("Vary", "Origin");
        const std::string origin = req.get_header_value("Origin");
        // Requests without an Origin, such as those of command-line clients, need no permission;
        // the Vary above is still set for them.
        if (origin.empty()) return;
        if (allowedOrigin(origin)) {
            // Names the one origin that asked, since the header cannot hold a list. Retry-After
            // has to be exposed, or a page on another origin could not read it.
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Access-Control-Expose-Headers", "Retry-After");
        } else if (!sameOrigin(req, origin)) {
            // Only noted: the handler has already run and its answer goes out unchanged. The
            // origin is cut to 256 characters to keep the log line short.
            metrics.count(metrics.refusals, "origin not allowed");
            logLine({{"event", "refusal"}, {"reason", "origin not allowed"}, {"origin", origin.substr(0, 256)},
                     {"method", req.method}, {"path", req.path}});
        }
    }

    void routes();
    void submitRun(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void board(const httplib::Request& req, httplib::Response& res);
    std::string metricsText();
};

void Server::Impl::submitRun(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    guarded(req, res, [&] {
        const auto p = player(req, res);
        if (!p) return;
        // Tested before the body is read, so a wrong type costs no upload.
        if (req.get_header_value("Content-Type") != "application/octet-stream") {
            refuse(res, 415, "damaged", "a replay is sent as application/octet-stream", p->id, true);
            return;
        }
        std::string bytes;
        if (!readBody(req, res, reader, kMaxReplayBytes, bytes)) return;
        // The hash of the exact bytes identifies the replay: it finds an earlier submission, goes
        // into the record and is written to the log.
        const std::string hash = sha256Hex(bytes);
        // The same bytes again: the answer already given, checked once and counted once.
        if (auto known = storage->knownRun(p->id, hash)) {
            sendJson(res, 200, {{"accepted", true}, {"score", known->score}, {"boards", known->boards}});
            return;
        }
        // Charged only after the lookup, so a client that resends a run because the answer got
        // lost spends none of the player's allowance.
        if (!perPlayerRuns.take(p->id)) {
            refuse(res, 429, "too many", "runs from this player", p->id, true);
            return;
        }
        // An empty result means no verdict at all, so the run is neither counted nor judged and
        // the client may send it again. A verdict, good or bad, is counted below.
        const auto check = verifier->check(bytes);
        if (!check) {
            refuse(res, 429, "too many", "every checker is busy", p->id, true);
            return;
        }
        metrics.count(metrics.verifications, check->verdict);
        // A replay that does not reproduce gets 422 with the verdict as its reason; nothing is
        // committed for it.
        if (!check->reproduced()) {
            refuse(res, 422, check->verdict, check->detail, p->id, true);
            return;
        }
        // One reading of the clock gives the day, the boards and the stored time, so a run checked
        // around midnight cannot be dated one day and ranked on another.
        const int64_t at = now();
        const std::string day = utcDay(at);
        // Score, ship and daily come from the verifier's result, not from anything the client
        // states beside the replay.
        CheckedRun run{hash, check->identity, check->score, check->ship, check->daily};
        const RunAnswer a = storage->commitRun(p->id, run, bytes, boardsFor(day, check->daily), day, at);
        // Storage can still turn down a run that was verified; its reason is then passed on with
        // the same status as a failed check.
        if (!a.accepted) {
            refuse(res, 422, a.reason, "", p->id, true);
            return;
        }
        logLine({{"event", "run"}, {"player", p->id}, {"score", a.score}, {"boards", a.boards}, {"replay", hash}});
        sendJson(res, 200, {{"accepted", true}, {"score", a.score}, {"boards", a.boards}});
    });
}

void Server::Impl::board(const httplib::Request& req, httplib::Response& res) {
    guarded(req, res, [&] {
        // The first group of the route's pattern, 1 to 64 characters without a slash; isBoardName
        // decides whether it names a board.
        const std::string name = req.matches[1];
        if (!isBoardName(name)) {
            sendError(res, 404, "no such board");
            return;
        }
        const std::string from = req.has_param("from") ? req.get_param_value("from") : "top";
        long limit = 10;
        if (req.has_param("limit")) {
            const std::string l = req.get_param_value("limit");
            // At most three digits reach stol, so it cannot throw. "000" gets this far and is
            // refused as less than 1, and "101" as more than 100.
            if (l.empty() || l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos ||
                (limit = std::stol(l)) < 1 || limit > 100) {
                sendError(res, 400, "limit is 1 to 100");
                return;
            }
        }
        if (from != "top" && from != "me") {
            sendError(res, 400, "from is top or me");
            return;
        }
        std::vector<BoardEntry> entries;
        if (from == "me") {
            // Only from=me needs a secret; the top of a board is open to anyone.
            const auto p = player(req, res);
            if (!p) return;
            entries = storage->around(name, p->id, static_cast<int>(limit));
        }
        // A player not on the board yet sees its top.
        if (entries.empty()) entries = storage->top(name, static_cast<int>(limit));
        json list = json::array();
        for (const BoardEntry& e : entries)
            list.push_back({{"rank", e.rank}, {"player", e.player}, {"name", e.name}, {"score", e.score},
                            {"date", e.date}, {"replay", e.replay}});
        sendJson(res, 200, {{"board", name}, {"entries", std::move(list)}});
    });
}

std::string Server::Impl::metricsText() {
    std::string out;
    // Writes the HELP and TYPE lines that the Prometheus text format puts before a metric's
    // samples.
    auto family = [&](const char* name, const char* help, const char* type) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    };
    // Label values stand in double quotes, so a backslash, a quote or a newline in one is escaped;
    // left raw, it would break the sample's line.
    auto label = [](const std::string& v) {
        std::string s;
        for (char c : v) {
            if (c == '\\' || c == '"') s += '\\';
            if (c == '\n') {
                s += "\\n";
                continue;
            }
            s += c;
        }
        return s;
    };
    // Held to the end, so the three maps show one moment; requests that want to count something
    // wait until the text is built.
    std::lock_guard lock(metrics.mutex);
    family("vorsilt_requests_total", "HTTP requests answered, by status", "counter");
    for (const auto& [k, n] : metrics.requests)
        out += "vorsilt_requests_total{status=\"" + label(k) + "\"} " + std::to_string(n) + "\n";
    family("vorsilt_verifications_total", "replays checked by a worker, by verdict", "counter");
    for (const auto& [k, n] : metrics.verifications)
        out += "vorsilt_verifications_total{verdict=\"" + label(k) + "\"} " + std::to_string(n) + "\n";
    family("vorsilt_refusals_total", "requests refused, by reason", "counter");
    for (const auto& [k, n] : metrics.refusals)
        out += "vorsilt_refusals_total{reason=\"" + label(k) + "\"} " + std::to_string(n) + "\n";
    family("vorsilt_verify_queue_length", "checks waiting for a free worker", "gauge");
    out += "vorsilt_verify_queue_length " + std::to_string(verifier->waiting()) + "\n";
    family("vorsilt_verify_workers", "worker processes", "gauge");
    out += "vorsilt_verify_workers " + std::to_string(verifier->workers()) + "\n";
    family("vorsilt_verify_worker_restarts_total", "workers replaced after dying or hanging", "counter");
    out += "vorsilt_verify_worker_restarts_total " + std::to_string(verifier->restarts()) + "\n";
    return out;
}

void Server::Impl::routes() {
    using httplib::Request;
    using httplib::Response;
    http.Get("/healthz", [this](const Request&, Response& res) {
        // ready stays true once the schema has been made, so it cannot tell that the database went
        // away later; the small query after it can. The check skips guarded and so spends no token
        // of the caller's address.
        bool up = ready();
        if (up) {
            try {
                auto c = db->lease();
                c->query("SELECT 1");
            } catch (const std::exception&) {
                up = false;
            }
        }
        sendJson(res, up ? 200 : 503, {{"ok", up}, {"database", up ? "up" : "down"}});
    });
    http.Get("/metrics", [this](const Request&, Response& res) {
        res.set_content(metricsText(), "text/plain; version=0.0.4");
    });
    http.Post("/v1/players", [this](const Request& req, Response& res) {
        guarded(req, res, [&] {
            // An addressRate of 0 turns this limit off together with the one in guarded.
            if (options.addressRate > 0 && !newPlayers.take(req.remote_addr)) {
                refuse(res, 429, "too many", "players made from this address", "", false);
                return;
            }
            // 16 random bytes give an id of 32 hex digits, so no lookup for a free one is made
            // first.
            const std::string id = hex(randomBytes(16));
            const std::string secret = newSecret();
            storage->createPlayer(id, sha256Hex(secret), now());
            logLine({{"event", "player"}, {"player", id}});
            // The one answer that carries the secret. Only its digest was handed to storage, so
            // the server cannot show it again.
            sendJson(res, 201, {{"id", id}, {"secret", secret}});
        });
    });
    http.Get("/v1/players/me", [this](const Request& req, Response& res) {
        guarded(req, res, [&] {
            const auto p = player(req, res);
            if (!p) return;
            json list = json::array();
            for (const auto& [name, at] : storage->achievements(p->id))
                list.push_back({{"name", name}, {"unlocked", isoTime(at)}});
            sendJson(res, 200, {{"id", p->id}, {"name", p->name}, {"achievements", std::move(list)}});
        });
    });
    http.Put("/v1/players/me", [this](const Request& req, Response& res) {
        guarded(req, res, [&] {
            const auto p = player(req, res);
            if (!p) return;
            // With exceptions off, bad JSON gives a discarded value, which is not an object;
            // broken text and a wrong shape thus end in the same 400.
            const json j = json::parse(req.body, nullptr, false);
            if (!j.is_object() || !j.contains("name") || !j["name"].is_string() ||
                !validName(j["name"].get<std::string>())) {
                refuse(res, 400, "bad name", "a name is 1 to 16 printable characters", p->id, false);
                return;
            }
            storage->setName(p->id, j["name"].get<std::string>());
            sendJson(res, 200, {{"id", p->id}, {"name", j["name"]}});
        });
    });
    http.Post("/v1/runs", [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
        submitRun(req, res, reader);
    });
    http.Get(R"(/v1/boards/([^/]{1,64}))", [this](const Request& req, Response& res) { board(req, res); });
    // The pattern admits exactly 64 lower-case hex digits, the form of sha256Hex, so other text
    // does not reach storage.
    http.Get(R"(/v1/replays/([0-9a-f]{64}))", [this](const Request& req, Response& res) {
        guarded(req, res, [&] {
            const auto bytes = storage->replay(req.matches[1]);
            if (!bytes) {
                sendError(res, 404, "no such replay");
                return;
            }
            // The name of a replay is the hash of its bytes, so what it stands for cannot change
            // and may be kept for a year.
            res.set_header("Cache-Control", "public, max-age=31536000, immutable");
            res.set_content(*bytes, "application/octet-stream");
        });
    });
    http.Post("/v1/transfer", [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
        guarded(req, res, [&] {
            const auto p = player(req, res);
            if (!p) return;
            std::string body;
            if (!readBody(req, res, reader, 256 * 1024, body)) return;
            const json j = json::parse(body, nullptr, false);
            // The record is stored as it came, whatever JSON it is; only its presence is checked.
            if (!j.is_object() || !j.contains("record")) {
                refuse(res, 400, "damaged", "the body is {\"record\": ...}", p->id, false);
                return;
            }
            const std::string code = newCode();
            // The code is good for 24 hours, 86,400,000 ms. Expiry and creation time come from one
            // clock reading.
            const int64_t at = now(), expires = at + 24 * 3600 * 1000;
            // Like a secret, the code is handed over as its digest; the plain code exists only in
            // the answer below.
            storage->putTransfer(sha256Hex(code), p->id, j["record"].dump(), expires, at);
            sendJson(res, 201, {{"code", code}, {"expires", isoTime(expires)}});
        });
    });
    http.Post("/v1/transfer/redeem", [this](const Request& req, Response& res) {
        guarded(req, res, [&] {
            // Codes are few and short: guesses are held to a handful a minute an address.
            if (!redeems.take(req.remote_addr)) {
                refuse(res, 429, "too many", "codes tried from this address", "", false);
                return;
            }
            const json j = json::parse(req.body, nullptr, false);
            // normalCode undoes the way people type: "abcd-2345" becomes "ABCD2345", whose digest
            // equals the one stored. Any other shape gives an empty string and a 400 without a
            // query.
            const std::string code =
                j.is_object() && j.contains("code") && j["code"].is_string() ? normalCode(j["code"].get<std::string>()) : "";
            if (code.empty()) {
                refuse(res, 400, "bad code", "a code is 8 letters and digits", "", false);
                return;
            }
            const auto record = storage->redeemTransfer(sha256Hex(code), now());
            if (!record) {
                refuse(res, 404, "unknown code", "not known, used or expired", "", false);
                return;
            }
            // The record was stored as JSON text and is parsed again so that it goes out as JSON,
            // not as a quoted string.
            json out = {{"record", json::parse(*record, nullptr, false)}};
            sendJson(res, 200, out);
        });
    });
    if (web) {
        // httplib takes the first route that matches in the order of registration, so this
        // pattern, which fits every path, has to come after the API's GET routes.
        http.Get(R"(/(.*))", [this](const Request& req, Response& res) {
            // Takes the address token itself instead of going through guarded, which would answer
            // 503 for the page while the database is down.
            if (!perAddress.take(req.remote_addr)) {
                refuse(res, 429, "too many", "requests from this address", "", false);
                return;
            }
            if (!web->serve(req, res)) sendError(res, 404, "not found");
        });
    }
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        return preflight(req, res) ? httplib::Server::HandlerResponse::Handled
                                   : httplib::Server::HandlerResponse::Unhandled;
    });
    // Runs for every answer just before it is sent, errors included, so a page on an allowed
    // origin can read a refusal as well.
    http.set_post_routing_handler([this](const Request& req, Response& res) { originHeaders(req, res); });
    // Catches what leaves a handler that does not run inside guarded, such as the file route, and
    // exceptions not derived from std::exception.
    http.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        logLine({{"event", "error"}, {"path", req.path}, {"detail", what}});
        sendError(res, 500, "internal error");
    });
    http.set_error_handler([](const Request&, Response& res) {
        // httplib calls this for error answers of the handlers too; only an empty body is filled
        // in, so the reason written by refuse is kept.
        if (res.body.empty()) sendError(res, res.status, res.status == 404 ? "not found" : "refused");
    });
    // Called once an answer is complete, so requests are counted by the status really sent,
    // whichever handler set it.
    http.set_logger([this](const Request& req, const Response& res) {
        metrics.count(metrics.requests, std::to_string(res.status));
        logLine({{"method", req.method}, {"path", req.path}, {"status", res.status}, {"addr", req.remote_addr},
                 {"bytes_in", req.body.size()}, {"bytes_out", res.body.size()}});
    });
}

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Destroying the server also stops listening. The owner must let run return first, since it uses
// impl_ on its own thread.
Server::~Server() { stop(); }

bool Server::start(std::string& error) {
    Impl& s = *impl_;
    // Checked before anything is opened, so a mistyped option fails the start with a message and
    // leaves nothing to undo.
    for (const std::string& origin : s.options.allowOrigins)
        if (const std::string why = badOrigin(origin); !why.empty()) {
            error = "allowed origin '" + origin + "': " + why;
            return false;
        }
    try {
        s.db = std::make_unique<Database>(s.options.database, s.options.dbConnections);
        s.storage = std::make_unique<Storage>(*s.db);
        Verifier::Options v;
        v.program = s.options.program;
        v.contentDir = s.options.contentDir;
        v.workers = s.options.workers;
        // Without a set length, eight checks may wait for each worker: 4 workers give a queue of
        // 32.
        v.queue = s.options.verifyQueue > 0 ? s.options.verifyQueue : 8 * s.options.workers;
        v.timeoutMs = s.options.verifyTimeoutMs;
        s.verifier = std::make_unique<Verifier>(v);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!s.options.web.empty()) {
        if (!fs::is_directory(s.options.web)) {
            error = "--web " + s.options.web + " is not a folder";
            return false;
        }
        s.web = std::make_unique<WebFiles>(s.options.web);
    }
    // The result is not used. This only saves the first request the wait when the database is
    // already up.
    s.ready();
    const int threads = s.options.httpThreads, queue = s.options.httpQueue;
    // The two numbers are captured by value because httplib calls this when it begins to listen,
    // after start has returned. httplib deletes the pool it is given.
    s.http.new_task_queue = [threads, queue] { return new BoundedPool(threads, queue); };
    // Every request is bounded: its headers and body in size, each read and write in time,
    // and a connection in how many requests it may carry.
    s.http.set_payload_max_length(kMaxReplayBytes + 1024);
    // The setter takes seconds and microseconds: 1500 ms becomes 1 and 500000.
    s.http.set_read_timeout(s.options.readTimeoutMs / 1000, (s.options.readTimeoutMs % 1000) * 1000);
    s.http.set_write_timeout(s.options.readTimeoutMs / 1000, (s.options.readTimeoutMs % 1000) * 1000);
    // A client that reuses its connection holds a pool thread for that long, so the number of
    // requests and the idle wait are both limited to let others in.
    s.http.set_keep_alive_max_count(100);
    // Headers and body go out as separate writes; without this, Nagle's wait meets the
    // client's delayed ACK and every kept-alive answer costs 40 ms.
    s.http.set_tcp_nodelay(true);
    s.http.set_keep_alive_timeout(5);
    s.routes();
    // Address reuse for a quick restart, but not port sharing: a second server started on
    // a port in use is an error, not half of the traffic.
    s.http.set_socket_options([&s](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Remembered so that listen can be called on the socket again once it is bound.
        s.listenFd = sock;
    });
    // Port 0 lets the system choose a free port, and port() then reports it. A failed bind leaves
    // boundPort at 0 or below, which the next test turns into an error.
    if (s.options.port == 0) s.boundPort = s.http.bind_to_any_port(s.options.host);
    else if (s.http.bind_to_port(s.options.host, s.options.port)) s.boundPort = s.options.port;
    if (s.boundPort <= 0) {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port);
        return false;
    }
    // httplib listens with a backlog of 5: under a burst the kernel then drops connections
    // it had already accepted from the client's side, which sees its request unanswered.
    // Connections wait in the kernel instead (bounded by net.core.somaxconn).
    if (s.listenFd >= 0) ::listen(s.listenFd, 4096);
    return true;
}

int Server::port() const { return impl_->boundPort; }

// Needs a start that returned true, since the database, the verifier and the bound socket come
// from there. Blocks the calling thread until stop.
void Server::run() {
    logLine({{"event", "listening"}, {"host", impl_->options.host}, {"port", impl_->boundPort},
             {"database", impl_->db->postgres() ? "postgresql" : "sqlite"}, {"workers", impl_->verifier->workers()}});
    impl_->http.listen_after_bind();
}

void Server::stop() {
    // Makes listen_after_bind return, so it is called from another thread than the one inside run.
    if (impl_) impl_->http.stop();
}

}  // namespace vorsilt::server
