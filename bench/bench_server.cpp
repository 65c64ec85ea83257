// The online service's figures (scripts/bench-server; bench/results-server.txt):
//   - checks: 90-second bot runs, each a new player's, posted through HTTP to a server
//     with W verify workers; verified runs a second, and per core (per worker);
//   - boards: top 100 and around-me reads through HTTP on a board of 1,000,000 entries,
//     on SQLite and on PostgreSQL (VORSILT_BENCH_POSTGRES names the cluster), p50 and p99;
//   - a flood: 1,000 submissions a second for 10 seconds at a `vorsilt serve` process;
//     acknowledged runs all on the board afterwards, the server's memory sampled throughout.
// Skipped unless VORSILT_BENCH_SERVER=1: they start processes and take minutes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/replay.h"
#include "server/db.h"
#include "server/server.h"
#include "server/storage.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Gate called first by each benchmark below. The variable must be exactly "1"; unset or other text
// marks the benchmark skipped. SkipWithError doesn't leave the calling function, so a false result
// must be followed by a return, or the costly setup would still run.
bool enabled(benchmark::State& state) {
    const char* on = std::getenv("VORSILT_BENCH_SERVER");
    if (on && std::string(on) == "1") return true;
    state.SkipWithError("set VORSILT_BENCH_SERVER=1 (scripts/bench-server)");
    return false;
}

// Finds the `vorsilt` program in the directory of the running benchmark executable, so the working
// directory doesn't matter. readlink writes no terminating zero, hence the length passed to the
// string. If it fails, the length is 0 and the result is the bare name "vorsilt".
std::string vorsiltBinary() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return (fs::path(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path() / "vorsilt").string();
}

std::string tempDir() {
    std::string t = (fs::temp_directory_path() / "vorsilt-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in t's own buffer, so t holds the finished path once
    // the call succeeds.
    return mkdtemp(t.data()) ? t : "/tmp";
}

// The bot's run of `seed`, cut at 90 seconds, recorded by the game.
std::string replay90(uint64_t seed) {
    const std::string dir = tempDir();
    // Runs the simulator as a separate process and waits for it. Its output is thrown away, so a
    // failure shows only as the empty string returned below.
    const std::string cmd = vorsiltBinary() + " sim --runs 1 --max-seconds 90 --seed " + std::to_string(seed) +
                            " --record-dir " + dir + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    std::ifstream in(dir + "/replays/run-000000.vrpl", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return bytes;
}

// Returns at least n recorded runs, simulating only those not made by an earlier call. The seed
// follows the index (entry 0 is seed 1000, entry 47 is seed 1047), so an entry is the same
// whichever benchmark asks first. The vector may be longer than n, so callers must index by their
// own count. It has no lock: call it before starting sender threads.
const std::vector<std::string>& replays(std::size_t n) {
    static std::vector<std::string> made;
    while (made.size() < n) made.push_back(replay90(1000 + made.size()));
    return made;
}

vorsilt::server::ServerOptions options(const std::string& database, int workers) {
    vorsilt::server::ServerOptions o;
    // Port 0 lets the system choose a free port; clients must ask server.port() for the real one
    // after the start.
    o.port = 0;
    o.database = database;
    o.program = vorsiltBinary();
    o.contentDir = std::string(VORSILT_SOURCE_DIR) + "/content";
    o.workers = workers;
    o.addressRate = 0;
    o.runRate = 0;
    o.httpThreads = 64;
    return o;
}

// Runs a server on its own thread for the lifetime of this object. The thread captures `this`, so
// the object must stay where it was built.
struct Running {
    explicit Running(vorsilt::server::ServerOptions o) : server(std::move(o)) {
        std::string error;
        ok = server.start(error);
        // run() holds its thread until the server stops, so it gets one of its own while the
        // benchmark thread acts as client. It starts only if start() succeeded.
        if (ok) thread = std::thread([this] { server.run(); });
    }
    ~Running() {
        // Stop comes before join, since the join waits for run() to return. After a failed start
        // there is no thread, and joinable() is false.
        server.stop();
        if (thread.joinable()) thread.join();
    }
    vorsilt::server::Server server;
    std::thread thread;
    bool ok = false;
};

// Registers a new player and returns the secret that later requests send as their Bearer token. No
// answer, or a status other than 201, gives an empty string.
std::string newSecret(httplib::Client& c) {
    auto r = c.Post("/v1/players", "{}", "application/json");
    return r && r->status == 201 ? json::parse(r->body)["secret"].get<std::string>() : "";
}

// Takes the vector by value, so sorting leaves the caller's samples in order. With 1000 samples, p
// = 0.50 picks index 500 and p = 0.99 index 990; the min keeps p = 1 inside the vector.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Recreates the named database empty and returns its URL, or an empty string when no cluster is
// configured.
std::string postgresDatabase(const std::string& name) {
    const char* url = std::getenv("VORSILT_BENCH_POSTGRES");
    if (!url || !*url) return "";
    auto c = vorsilt::server::openPostgres(url);
    // Two separate calls, because PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a
    // transaction block, and several statements sent as one string form one.
    c->exec("DROP DATABASE IF EXISTS " + name);
    c->exec("CREATE DATABASE " + name);
    std::string u = url;
    const std::size_t q = u.find('?');
    const std::size_t slash = u.rfind('/', q);
    return u.substr(0, slash + 1) + name + (q == std::string::npos ? "" : u.substr(q));
}

}  // namespace

// ---- verified runs a second through HTTP ----
static void BM_ServerChecks(benchmark::State& state) {
    if (!enabled(state)) return;
    const int workers = static_cast<int>(state.range(0));
    // Twelve runs per worker, so 1, 2 and 4 workers get 12, 24 and 48 runs and the load per worker
    // stays equal.
    const std::size_t runs = static_cast<std::size_t>(12 * workers);
    const auto& bytes = replays(runs);
    double seconds = 0;
    std::size_t accepted = 0;
    for (auto _ : state) {
        const std::string dir = tempDir();
        auto o = options(dir + "/server.db", workers);
        // The queue is sized for the whole batch, so it has room even if all the runs arrive at
        // once.
        o.verifyQueue = static_cast<int>(runs);
        Running s(o);
        httplib::Client c("127.0.0.1", s.server.port());
        std::vector<std::string> secrets;
        for (std::size_t i = 0; i < runs; ++i) secrets.push_back(newSecret(c));
        std::atomic<std::size_t> next{0}, ok{0};
        // The clock starts after the server is up and the players are registered, so neither
        // counts towards the rate.
        const auto t0 = Clock::now();
        std::vector<std::thread> senders;
        for (int t = 0; t < 2 * workers; ++t)
            senders.emplace_back([&] {
                httplib::Client cc("127.0.0.1", s.server.port());
                cc.set_read_timeout(120);
                // The atomic increment hands each index to one sender, so run i is posted once, by
                // player i. Senders that find next past the end just leave the loop.
                for (std::size_t i; (i = next++) < runs;) {
                    auto r = cc.Post("/v1/runs", {{"Authorization", "Bearer " + secrets[i]}}, bytes[i],
                                     "application/octet-stream");
                    if (r && r->status == 200) ++ok;
                }
            });
        for (auto& t : senders) t.join();
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        accepted = ok;
        state.SetIterationTime(seconds);
        fs::remove_all(dir);
    }
    // Describes the workload itself, outside the measured time: the mean length and size of the
    // replays posted.
    double played = 0, size = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        engine::Replay r;
        std::string error;
        if (engine::decodeReplay(bytes[i], r, error)) played += r.seconds();
        size += static_cast<double>(bytes[i].size());
    }
    state.counters["mean_run_seconds"] = played / static_cast<double>(runs);
    state.counters["verified"] = static_cast<double>(accepted);
    state.counters["runs_per_second"] = static_cast<double>(accepted) / seconds;
    state.counters["runs_per_second_per_core"] = static_cast<double>(accepted) / seconds / workers;
    state.counters["replay_bytes"] = size / static_cast<double>(runs);
}
BENCHMARK(BM_ServerChecks)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- board reads on a board of a million ----
static void BM_ServerBoardReads(benchmark::State& state) {
    if (!enabled(state)) return;
    const bool postgres = state.range(0) == 1;
    const int64_t size = state.range(1);
    const std::string dir = tempDir();
    const std::string database = postgres ? postgresDatabase("bench_board") : dir + "/server.db";
    if (database.empty()) {
        state.SkipWithError("VORSILT_BENCH_POSTGRES is not set");
        return;
    }
    const auto fill0 = Clock::now();
    {
        // Filled directly through storage, before the server starts. The inner scope closes this
        // connection before the server opens the same database.
        vorsilt::server::Database db(database, 1);
        vorsilt::server::Storage storage(db);
        storage.migrate();
        storage.fillBoard("high-scores", size, 1);
        // Refreshes PostgreSQL's planner statistics after the bulk insert; otherwise queries could
        // be planned from figures for an empty table. It counts in fill_s.
        if (postgres) db.lease()->exec("ANALYZE");
    }
    const double fillSeconds = std::chrono::duration<double>(Clock::now() - fill0).count();
    Running s(options(database, 1));
    httplib::Client c("127.0.0.1", s.server.port());
    // One connection is reused for the reads, so the times don't include a TCP connect each.
    // Turning off Nagle's algorithm keeps small requests from being held back.
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    // Real players to read around, put on the board at scores drawn as the fill's are, so
    // their ranks spread over the whole board.
    std::vector<std::string> secrets;
    {
        vorsilt::server::Database db(database, 1);
        vorsilt::server::Storage storage(db);
        // A fixed seed, with the plain generator output reduced by %, gives the same scores on
        // each run.
        std::mt19937 draw(9);
        // Players are made through HTTP because their secrets are needed for the around-me reads,
        // while their runs are committed straight to storage without a replay to check.
        for (int i = 0; i < 50; ++i) {
            auto r = c.Post("/v1/players", "{}", "application/json");
            const json j = json::parse(r->body);
            secrets.push_back(j["secret"]);
            const double u = static_cast<double>(draw() % 1000000) / 1e6;
            vorsilt::server::CheckedRun run;
            // The index makes each hash and identity distinct among the 50 runs.
            run.hash = run.identity = "bench" + std::to_string(i);
            // Cubing u crowds the scores towards the low end: u = 0.5 gives 2500, u = 0.9 gives
            // 14580. As u stays below 1, the score stays below 20000.
            run.score = static_cast<int64_t>(u * u * u * 20000);
            storage.commitRun(j["id"], run, "", {"high-scores"}, "2027-01-03", i);
        }
    }
    std::vector<double> topMs, meMs;
    std::mt19937 rng(3);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            auto t0 = Clock::now();
            auto r = c.Get("/v1/boards/high-scores?from=top&limit=100");
            // The time is taken before the status is looked at, so it covers the request alone.
            topMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!r || r->status != 200) state.SkipWithError("a top read failed");
            t0 = Clock::now();
            r = c.Get("/v1/boards/high-scores?from=me&limit=20",
                      {{"Authorization", "Bearer " + secrets[rng() % secrets.size()]}});
            meMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!r || r->status != 200) state.SkipWithError("an around-me read failed");
        }
    }
    state.counters["entries"] = static_cast<double>(size);
    state.counters["fill_s"] = fillSeconds;
    state.counters["top100_p50_ms"] = percentile(topMs, 0.50);
    state.counters["top100_p99_ms"] = percentile(topMs, 0.99);
    state.counters["me_p50_ms"] = percentile(meMs, 0.50);
    state.counters["me_p99_ms"] = percentile(meMs, 0.99);
    fs::remove_all(dir);
}
BENCHMARK(BM_ServerBoardReads)->Args({0, 1000000})->Args({1, 1000000})->Iterations(1)->Unit(benchmark::kSecond);

// ---- a flood at one server process ----
namespace {

// Resident memory of a process in kB, from the VmRSS line of its /proc status. The offset 6 skips
// "VmRSS:"; atol passes over the blanks and stops at the unit. Gives 0 if the file or the line is
// absent, as after the process has exited.
long rssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

static void BM_ServerFlood(benchmark::State& state) {
    if (!enabled(state)) return;
    const int perSecond = static_cast<int>(state.range(0));
    const int seconds = 10, players = 40;
    const auto& bytes = replays(players);
    const std::string dir = tempDir();
    // The server is told to listen on port 0, so it reports the port it got as JSON on the first
    // line of its standard output. This pipe carries that line back.
    int out[2];
    if (pipe(out) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        const char* logTo = std::getenv("VORSILT_BENCH_SERVER_LOG");
        const int log = open(logTo ? logTo : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 2);
        const std::string bin = vorsiltBinary(), db = dir + "/server.db";
        execl(bin.c_str(), bin.c_str(), "serve", "--listen", "127.0.0.1:0", "--database", db.c_str(), "--workers",
              "2", "--address-rate", "0", "--run-rate", "0", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output the
        // child inherited from the benchmark.
        _exit(127);
    }
    // The parent must drop its copy of the write end: otherwise, if the child died before printing
    // a line, the read below would wait forever instead of seeing end of file.
    close(out[1]);
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    const int port = json::parse(line, nullptr, false).value("port", 0);
    std::atomic<long> sent{0}, acked{0}, refused{0}, failed{0}, other{0};
    // Guards ackedScore and errors, which the sender threads share. The counters are atomics and
    // need no lock.
    std::mutex mutex;
    std::map<std::string, int64_t> ackedScore;  // secret -> score
    // Written by the sampler thread alone and read after it has been joined, so it needs no lock.
    std::vector<long> rss;
    std::map<std::string, long> errors;
    for (auto _ : state) {
        httplib::Client c("127.0.0.1", port);
        std::vector<std::string> secrets;
        for (int i = 0; i < players; ++i) secrets.push_back(newSecret(c));
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done) {
                rss.push_back(rssKb(pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
        const int threads = 64;
        const auto start = Clock::now();
        std::vector<std::thread> senders;
        for (int t = 0; t < threads; ++t)
            senders.emplace_back([&, t] {
                httplib::Client cc("127.0.0.1", port);
                cc.set_read_timeout(60);
                std::mt19937 rng(t);
                // Integer division: 1000 a second for 10 seconds over 64 threads is 156 each, so
                // 9984 requests in all, not 10000.
                const long each = static_cast<long>(perSecond) * seconds / threads;
                for (long k = 0; k < each; ++k) {
                    // Paced: request k of this thread is due at k / (rate / threads) seconds.
                    std::this_thread::sleep_until(start + std::chrono::microseconds(k * 1000000L * threads / perSecond));
                    // One index picks both the player and the replay, so a player keeps sending
                    // the same run. Hence ackedScore has at most 40 entries, however many
                    // submissions are acknowledged.
                    const int i = static_cast<int>(rng() % players);
                    ++sent;
                    auto r = cc.Post("/v1/runs", {{"Authorization", "Bearer " + secrets[i]}}, bytes[i],
                                     "application/octet-stream");
                    // No HTTP answer at all, such as a refused connection or a timeout. These are
                    // counted by cause and printed at the end, apart from the 429 answers.
                    if (!r) {
                        ++failed;
                        std::lock_guard lock(mutex);
                        ++errors[httplib::to_string(r.error())];
                    }
                    else if (r->status == 200) {
                        ++acked;
                        std::lock_guard lock(mutex);
                        ackedScore[secrets[i]] = json::parse(r->body)["score"].get<int64_t>();
                    } else if (r->status == 429) ++refused;
                    else ++other;
                }
            });
        for (auto& t : senders) t.join();
        // Measured up to the last answer, and before the sampler is joined, which can take another
        // 250 ms.
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        done = true;
        sampler.join();
        state.SetIterationTime(took);
        // Every acknowledged run is on the board, with the score it was acknowledged with.
        long missing = 0;
        for (const auto& [secret, score] : ackedScore) {
            auto r = c.Get("/v1/boards/high-scores?from=me&limit=1", {{"Authorization", "Bearer " + secret}});
            const json j = r ? json::parse(r->body, nullptr, false) : json();
            // An answer that never came or isn't valid JSON counts as missing too, because j is
            // then not an object.
            if (!j.is_object() || j["entries"].empty() || j["entries"][0]["score"] != score) ++missing;
        }
        state.counters["acknowledged_missing"] = static_cast<double>(missing);
        state.counters["submissions_per_s"] = static_cast<double>(sent) / took;
    }
    kill(pid, SIGTERM);
    // Waits until the server has exited, so its database files aren't removed while it is still
    // shutting down, and no zombie is left.
    waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["answered_200"] = static_cast<double>(acked);
    state.counters["answered_429"] = static_cast<double>(refused);
    state.counters["no_answer"] = static_cast<double>(failed);
    state.counters["other"] = static_cast<double>(other);
    for (const auto& [e, n] : errors) std::fprintf(stderr, "no answer: %s x%ld\n", e.c_str(), n);
    state.counters["distinct_runs_acked"] = static_cast<double>(ackedScore.size());
    // front() and back() need at least one sample. The samples are in kB, so dividing by 1024
    // gives MB.
    if (!rss.empty()) {
        state.counters["rss_first_mb"] = static_cast<double>(rss.front()) / 1024;
        state.counters["rss_max_mb"] = static_cast<double>(*std::max_element(rss.begin(), rss.end())) / 1024;
        state.counters["rss_last_mb"] = static_cast<double>(rss.back()) / 1024;
    }
}
BENCHMARK(BM_ServerFlood)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
