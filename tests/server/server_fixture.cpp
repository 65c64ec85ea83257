/*
 * Supplies what the server tests run against: a database, recorded replays, a clock they can set,
 * and a server either on a thread of the test or as a process of its own. A test usually gets a
 * database string from databaseFor, passes it through testOptions to a LocalServer, or straight to
 * a ServerProcess, and then talks to it over HTTP with newPlayer and postRun. The PostgreSQL
 * cluster, the replay cache and the clock are shared by the whole test program, while each
 * PostgreSQL database is created fresh.
 */
#include "server_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "server/db.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace servertest {

int runProgram(const std::vector<std::string>& argv, const std::string& log) {
    const testsupport::Exit e = testsupport::run(argv);
    // Appended, so several programs can share one log. If the file cannot be opened the output is
    // dropped without an error, and the caller still gets the exit status.
    std::ofstream(log, std::ios::app) << e.out;
    return e.status;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable string of our own. If it fails
    // the path stays empty, and the destructor then removes nothing.
    std::string t = (fs::temp_directory_path() / "vorsilt-server-XXXXXX").string();
    path = mkdtemp(t.data()) ? t : "";
}
TempDir::~TempDir() {
    // The form with an error code does not throw when a file cannot be removed, which matters in a
    // destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

// ---- PostgreSQL ----

namespace {

std::string findPgBin() {
    // The first version that has both programs wins, with 15 preferred over newer and older ones.
    for (const char* v : {"15", "16", "17", "14", "13"}) {
        const std::string bin = std::string("/usr/lib/postgresql/") + v + "/bin";
        if (fs::exists(bin + "/initdb") && fs::exists(bin + "/pg_ctl")) return bin;
    }
    return "";
}

// Stops the cluster when the test program ends, whatever the tests did.
struct PostgresStopper : ::testing::Environment {
    // By now the instance exists, since it was get() that registered this environment, so the call
    // does not create a cluster just to stop it.
    void TearDown() override { Postgres::get().shutdown(); }
};

}  // namespace

Postgres& Postgres::get() {
    // Built once, on the first call, even if several threads ask together. The object is never
    // deleted; the environment registered here stops the cluster and removes its folder.
    static Postgres* instance = [] {
        auto* p = new Postgres();
        ::testing::AddGlobalTestEnvironment(new PostgresStopper);
        return p;
    }();
    return *instance;
}

// Does not report failure to the caller directly: each early return leaves a reason in missing_,
// and databaseFor reads it before using the cluster.
Postgres::Postgres() {
    bin_ = findPgBin();
    if (bin_.empty()) {
        missing_ = "PostgreSQL's initdb and pg_ctl are not installed (Debian: postgresql-15)";
        return;
    }
    TempDir made;
    dir_ = made.path;
    made.path.clear();  // kept: removed when the cluster stops
    // PostgreSQL refuses to run as root: the cluster belongs to an unprivileged user.
    if (geteuid() == 0) {
        owner_ = "nobody";
        const passwd* pw = getpwnam(owner_.c_str());
        if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            missing_ = "cannot hand " + dir_ + " to the user nobody";
            return;
        }
    }
    const std::string data = dir_ + "/data";
    // With this authentication method the server asks for no password, so the URL below needs only
    // a user and a host. Syncing to disk is skipped because the cluster is thrown away after the
    // tests.
    if (asOwner({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", "vorsilt", "--no-sync", "-E", "UTF8"}) != 0) {
        missing_ = "initdb failed (see " + dir_ + "/log)";
        return;
    }
    // A host that begins with a slash is read by the client library as the folder of a Unix
    // socket. It must be the same folder that start() passes with -k.
    url_ = "postgresql:///postgres?host=" + dir_ + "&user=vorsilt";
    if (!start()) missing_ = "the cluster did not start (see " + dir_ + "/log)";
}

Postgres::~Postgres() = default;

int Postgres::asOwner(std::vector<std::string> argv) {
    // The double dash ends runuser's own options, so that switches such as -D reach the PostgreSQL
    // program.
    if (!owner_.empty()) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", owner_, "--"});
    // The log is written by the owner, so it lives in the owner's folder.
    return runProgram(argv, owner_.empty() ? dir_ + "/log" : "/dev/null");
}

bool Postgres::start() {
    if (running_) return true;
    // Without a listen address there is no TCP port to collide with another cluster, only the
    // socket in our folder. The connection limit is raised because each server made with
    // testOptions is configured for 8 of them.
    const std::string opts = "-k " + dir_ + " -c listen_addresses='' -c fsync=off -c max_connections=200";
    running_ = asOwner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/data/server.log", "-w", "-t", "60",
                        "-o", opts, "start"}) == 0;
    return running_;
}

bool Postgres::stop() {
    if (!running_) return true;
    // A failed stop leaves running_ true, and shutdown() then keeps the folder, so files are not
    // pulled from under a live cluster. Fast mode disconnects open sessions instead of waiting for
    // them to end.
    running_ = asOwner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "stop"}) != 0 ? running_ : false;
    return !running_;
}

void Postgres::shutdown() {
    stop();
    std::error_code ec;
    if (!dir_.empty() && !running_) fs::remove_all(dir_, ec);
}

std::string Postgres::freshDatabase() {
    // The process id and a running count keep the names apart: process 4242 makes t4242_1, then
    // t4242_2.
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    auto c = vorsilt::server::openPostgres(url_);
    c->exec("CREATE DATABASE " + name);  // a name of our own making, never input
    return "postgresql:///" + name + "?host=" + dir_ + "&user=vorsilt";
}

std::string backendName(Backend b) { return b == Backend::Sqlite ? "Sqlite" : "Postgres"; }

// On success skip is left alone and the string to open is returned. Without PostgreSQL the result
// is empty and skip holds the reason, so the caller has to look at skip first.
std::string databaseFor(Backend b, const std::string& folder, std::string& skip) {
    // The file name is fixed, so two calls with the same folder mean the same database.
    if (b == Backend::Sqlite) return folder + "/server.db";
    Postgres& pg = Postgres::get();
    if (!pg.missing().empty()) {
        // CI has PostgreSQL: there a missing one is a failure, not a skip.
        const char* required = std::getenv("VORSILT_REQUIRE_POSTGRES");
        if (required && std::string(required) == "1") ADD_FAILURE() << pg.missing();
        skip = pg.missing();
        return "";
    }
    return pg.freshDatabase();
}

// ---- replays ----

const std::string& replayBytes(uint64_t seed, double seconds, const std::string& daily) {
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    // For seed 7, 30 seconds and no daily the key is "7/30.000000/". The seconds are written
    // exactly as they are passed to the program, so two values that share a key also ask for the
    // same run.
    const std::string key = std::to_string(seed) + "/" + std::to_string(seconds) + "/" + daily;
    // Held while the simulation runs as well, so two threads that want the same replay make it
    // once and the second finds it ready.
    std::lock_guard lock(mutex);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    TempDir dir;
    std::vector<std::string> argv = {VORSILT_BINARY, "sim", "--runs", "1", "--seed", std::to_string(seed),
                                     "--max-seconds", std::to_string(seconds), "--record-dir", dir.path};
    if (!daily.empty()) argv.insert(argv.end(), {"--daily", daily});
    EXPECT_EQ(runProgram(argv), 0) << "vorsilt sim did not run";
    std::ifstream in(dir.path + "/replays/run-000000.vrpl", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << "the run left no replay";
    // Entries of a map do not move when others are added, so the returned reference stays good for
    // the rest of the program.
    return made.emplace(key, std::move(bytes)).first->second;
}

std::atomic<int64_t>& testClock() {
    // Atomic because server threads read it while a test may be setting it.
    static std::atomic<int64_t> clock{kTestNoon};
    return clock;
}

// ---- servers ----

vorsilt::server::ServerOptions testOptions(const std::string& database) {
    vorsilt::server::ServerOptions o;
    // Port 0 lets the system pick a free one, so servers can run side by side. LocalServer reads
    // the real port after the start.
    o.port = 0;
    o.database = database;
    o.program = VORSILT_BINARY;
    o.contentDir = std::string(VORSILT_SOURCE_DIR) + "/content";
    o.workers = 2;
    o.dbConnections = 8;
    o.httpThreads = 16;
    // Reads the shared clock at each call, so a test can move time forward under a running server.
    o.clock = [] { return testClock().load(); };
    return o;
}

LocalServer::LocalServer(vorsilt::server::ServerOptions options) {
    server_ = std::make_unique<vorsilt::server::Server>(std::move(options));
    // On failure error holds the reason and no thread is started, so the destructor has nothing to
    // join.
    if (!server_->start(error)) return;
    port_ = server_->port();
    thread_ = std::thread([this] { server_->run(); });
    // Answers once listening; the first request waits in the backlog until then.
}

LocalServer::~LocalServer() {
    // The stop has to come before the join, because the thread sits in run() until the server is
    // told to end.
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

httplib::Client LocalServer::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(10);
    c.set_read_timeout(120);
    return c;
}

TestPlayer newPlayer(httplib::Client& c) {
    TestPlayer p;
    auto r = c.Post("/v1/players", "{}", "application/json");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    // Checked again because the expectation above records a failure without leaving the function.
    // The player returned is then a default one.
    if (!r || r->status != 201) return p;
    const auto j = nlohmann::json::parse(r->body);
    p.id = j["id"];
    p.secret = j["secret"];
    return p;
}

Answer postRun(httplib::Client& c, const TestPlayer& p, const std::string& bytes) {
    Answer a;
    auto r = c.Post("/v1/runs", p.auth(), bytes, "application/octet-stream");
    // No answer at all leaves the default Answer, which has no status from the server in it.
    if (!r) return a;
    a.status = r->status;
    // Parsed without exceptions: a body that is not JSON gives a discarded value, and the status
    // can still be checked.
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
}

// ---- a server process ----

ServerProcess::ServerProcess(const std::string& database, const std::vector<std::string>& extra,
                             const std::string& log) {
    int out[2];
    // Both ends close by themselves when the child becomes the server. The copy that dup2 makes on
    // descriptor 1 does not inherit that flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {VORSILT_BINARY, "serve", "--listen", "127.0.0.1:0", "--database", database,
                                     "--content", std::string(VORSILT_SOURCE_DIR) + "/content"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The pointers refer to the strings in argv, which must not change any more. The list is
    // completed before the fork, as the child of a threaded program should not allocate memory.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // It dies with the test, should the test die first.
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, 2);
        execv(args[0], args.data());
        // Reached only if execv fails. It leaves at once, without running the exit handlers the
        // child inherited from the test program.
        _exit(127);
    }
    // With our copy of the write end closed, the read below sees the end of the pipe if the server
    // dies before printing a line.
    close(out[1]);
    // The first line it prints names the port.
    std::string line;
    // Read one byte at a time, so nothing after the newline is taken. The wait is up to 30 seconds
    // for each byte, and a line without an end is cut at 512.
    char ch;
    pollfd p{out[0], POLLIN, 0};
    while (line.size() < 512 && poll(&p, 1, 30000) > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    // An incomplete line or one that is not JSON leaves port_ as it was.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("port")) port_ = j["port"];
}

ServerProcess::~ServerProcess() {
    // Skipped when the fork never happened or kill9() has already collected the process.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // A server that does not stop when asked is killed (and the test it served fails).
        bool hung = false;
        testsupport::waitOrKill(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(30), false, &hung);
        EXPECT_FALSE(hung) << "the server did not stop within 30 s of SIGTERM";
    }
}

namespace {
// A process's /proc/PID/stat line, or empty once it is gone.
std::string statOf(const std::string& pid) {
    std::string text;
    if (FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r")) {
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        text.assign(buf, n);
        std::fclose(f);
    }
    return text;
}
// The processes whose parent is `pid`, from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        // In /proc only the folders named by a number are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = statOf(name);
        // The command name stands in brackets and may itself contain spaces or brackets, so the
        // fields are counted from the last closing one. In "12 (a) b) S 7" what follows is the
        // state S and the parent 7.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
            out.push_back(static_cast<pid_t>(std::atoi(e.path().filename().c_str())));
    }
    return out;
}
bool ended(pid_t pid) {
    const std::string text = statOf(std::to_string(pid));
    const std::size_t close = text.rfind(')');
    // A process that has exited but is not yet collected by its parent still has an entry, in
    // state Z, and counts as ended. So does one whose entry is gone.
    return close == std::string::npos || text.compare(close, 4, ") Z ") == 0 || text.compare(close, 4, ") X ") == 0;
}
}  // namespace

bool ServerProcess::workersGone() const {
    // They die with the server (PR_SET_PDEATHSIG) a moment after it; a bounded wait.
    for (int i = 0; i < 2000; ++i) {
        bool all = true;
        for (pid_t w : workers_) all = all && ended(w);
        if (all) return true;
        usleep(5000);
    }
    for (pid_t w : workers_)
        if (!ended(w)) ADD_FAILURE() << "still running: " << statOf(std::to_string(w));
    return false;
}

void ServerProcess::kill9() {
    if (pid_ <= 0) return;
    // Listed before the kill, because orphaned processes are given a new parent and could no
    // longer be found by this pid.
    workers_ = childrenOf(pid_);
    ::kill(pid_, SIGKILL);
    int status;
    // Waiting collects the process, so it is really gone when the function returns. Clearing pid_
    // afterwards keeps the destructor from signalling a number that may since belong to another
    // process.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace servertest
