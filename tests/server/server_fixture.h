#pragma once
// What the server tests share: a real PostgreSQL cluster made for the test process (initdb
// and pg_ctl in a temporary folder, on a Unix socket, as an unprivileged user), real
// replays made by the game's own recorder (`vorsilt sim`), and a server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server.h"

namespace servertest {

// Runs a program to its end, within the child deadline (output to `log`, or discarded); its
// exit status, -1 when it did not exit by itself.
int runProgram(const std::vector<std::string>& argv, const std::string& log = "/dev/null");

// A PostgreSQL 15 cluster for this test process, started on first use and stopped when the
// tests end. Empty url() and a reason when the binaries are not installed.
class Postgres {
public:
    static Postgres& get();
    const std::string& url() const { return url_; }  // of the "postgres" database
    const std::string& missing() const { return missing_; }
    // A new, empty database on the cluster.
    std::string freshDatabase();
    bool stop();
    bool start();
    void shutdown();  // stops it and removes its folder
    ~Postgres();

private:
    Postgres();
    int asOwner(std::vector<std::string> argv);
    std::string bin_, dir_, url_, missing_;
    std::string owner_;  // the unprivileged user the cluster runs as ("" when we are not root)
    bool running_ = false;
    int databases_ = 0;
};

// A replay made by the game's recorder: a bot run of `seed` cut at `seconds` (or ended by
// itself before), of the day's challenge when `daily` is a date. Made once per process.
const std::string& replayBytes(uint64_t seed, double seconds, const std::string& daily = "");

// The time the tests run at: 2027-01-03 12:00 UTC, moved on by tests that need to.
std::atomic<int64_t>& testClock();
inline constexpr int64_t kTestNoon = 1798977600000;  // 2027-01-03T12:00:00Z

enum class Backend { Sqlite, Postgres };
std::string backendName(Backend b);

// A database of the backend for one test: a new SQLite file or a new PostgreSQL database.
// Skips the test (GTEST_SKIP in the caller) when `skip` is set.
std::string databaseFor(Backend b, const std::string& folder, std::string& skip);

// A server in this process, on a free port.
class LocalServer {
public:
    explicit LocalServer(vorsilt::server::ServerOptions options);
    ~LocalServer();
    int port() const { return port_; }
    httplib::Client client() const;
    std::string error;

private:
    std::unique_ptr<vorsilt::server::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// Options for a test server: the test clock, the repository's content, this build's vorsilt.
vorsilt::server::ServerOptions testOptions(const std::string& database);

// A temporary folder, removed with everything in it at the end of the scope.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

// A test run on each backend, at the test clock's noon, on a new database of its own;
// skipped (IsSkipped() in a derived SetUp) when the backend is not installed.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        testClock() = kTestNoon;
        std::string skip;
        database_ = databaseFor(GetParam(), dir_.path, skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    TempDir dir_;
    std::string database_;
};

// A player made through the API: id and secret, and the header carrying it.
struct TestPlayer {
    std::string id, secret;
    httplib::Headers auth() const { return {{"Authorization", "Bearer " + secret}}; }
};
TestPlayer newPlayer(httplib::Client& c);
// Posts a replay; the status and the parsed answer.
struct Answer {
    int status = 0;
    nlohmann::json body;
};
Answer postRun(httplib::Client& c, const TestPlayer& p, const std::string& bytes);

// A server as its own process (`vorsilt serve`), for tests that kill it.
class ServerProcess {
public:
    // Its log (stderr) goes to `log`, or nowhere.
    ServerProcess(const std::string& database, const std::vector<std::string>& extra = {},
                  const std::string& log = "/dev/null");
    ~ServerProcess();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    void kill9();
    bool workersGone() const;  // every verify worker it started has ended

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::vector<pid_t> workers_;
};

}  // namespace servertest
