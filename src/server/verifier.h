#pragma once
// Checks replays in worker processes of their own (`vorsilt verify-worker`): the game's
// state is per process, and a replay that crashes the checker or runs away with it must
// never harm the server. A fixed number of workers, each limited in memory, CPU time and
// files, with no network, killed when a check takes too long; at most `queue` checks
// wait for one, and a check beyond that is refused at once ("too many").
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorsilt::server {

// A verdict, and what the checker certified when the replay reproduced.
struct Check {
    // "reproduced", "did not reproduce", "other version", "damaged" or "too long".
    std::string verdict;
    std::string detail;  // the first difference, the reader's message, ...
    int64_t score = 0;
    std::string ship, daily, identity;
    double seconds = 0;
    bool reproduced() const { return verdict == "reproduced"; }
};

// A replay may hold at most this much play, and this many bytes.
inline constexpr double kMaxRunSeconds = 40 * 60;
inline constexpr std::size_t kMaxReplayBytes = 512 * 1024;

class Verifier {
public:
    struct Options {
        std::string program;     // the vorsilt executable (default: this one)
        std::string contentDir;  // the content the game ships
        int workers = 1;
        int queue = 64;          // checks that may wait for a free worker
        int timeoutMs = 60000;   // wall time a check may take
        int cpuSeconds = 60;     // CPU time a check may take
        int64_t memoryBytes = int64_t(2) << 30;
    };
    explicit Verifier(Options options);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Blocks until a worker has checked `bytes`; nothing when too many checks wait already.
    std::optional<Check> check(const std::string& bytes);
    int waiting() const;
    int busyWorkers() const;
    int workers() const { return static_cast<int>(slots_.size()); }
    uint64_t restarts() const;

private:
    struct Slot {
        pid_t pid = -1;
        int in = -1, out = -1;  // the worker's stdin (we write) and stdout (we read)
        bool busy = false;
        std::string pending;  // bytes read past the last line
    };
    int busy() const;  // with the lock held
    bool spawn(Slot& s);
    void stop(Slot& s);
    // One try on one worker: the verdict, or nothing when the worker died or hung.
    std::optional<Check> run(Slot& s, const std::string& bytes, bool& timedOut);

    Options options_;
    std::vector<Slot> slots_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    int waiting_ = 0;
    uint64_t restarts_ = 0;
};

// The worker's side: reads length-prefixed replays on stdin, answers one JSON line each on
// stdout. Returns the process's exit status.
int verifyWorker(const std::string& contentDir, int cpuSeconds);
// The check itself, in this process (the worker calls it; so can a test).
Check checkReplay(const std::string& bytes, const std::string& contentDir);
nlohmann::json checkJson(const Check& c);
Check checkOf(const nlohmann::json& j);

}  // namespace vorsilt::server
