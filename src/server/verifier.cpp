/*
 * Checks replays in a fixed pool of child processes, each sent a replay on its stdin and answering
 * with one JSON line on its stdout. check() waits for a free slot under the mutex, then lets run()
 * do the slow exchange with the mutex released, so other callers can use other workers meanwhile.
 * A worker that gives no usable answer is killed by stop(), and the next run() on that slot spawns
 * another.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vorsilt::server {

namespace {

// A pipe may take only part of a write, so this loops until all is sent. With SIGPIPE ignored by
// the constructor, a dead worker shows up here as a failed write and false.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

Verifier::Verifier(Options options) : options_(std::move(options)), slots_(std::max(1, options_.workers)) {
    // A worker that dies mid-answer must not take the server with it through SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // A spawn that fails here is not fatal: the slot is left without a pid, and run() tries again
    // when it is used.
    for (Slot& s : slots_) spawn(s);
}

Verifier::~Verifier() {
    std::lock_guard lock(mutex_);
    for (Slot& s : slots_) stop(s);
}

// Fills the slot only once fork has succeeded. True does not mean the program started: a failed
// exec ends the child with 127, which run() meets as a failed write or end of file.
bool Verifier::spawn(Slot& s) {
    int toWorker[2], fromWorker[2];
    // Close-on-exec keeps these ends out of programs started by other threads; the dup2 copies on
    // 0 and 1 lack the flag and so survive exec.
    if (::pipe2(toWorker, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromWorker, O_CLOEXEC) != 0) {
        ::close(toWorker[0]);
        ::close(toWorker[1]);
        return false;
    }
    // Everything the child needs is made before fork: between fork and exec a child of a
    // threaded process may only make async-signal-safe calls.
    const std::string cpu = std::to_string(options_.cpuSeconds);
    std::vector<std::string> words = {options_.program, "verify-worker", "--content", options_.contentDir,
                                      "--cpu-seconds", cpu};
    // These pointers lead into words, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    rlimit memory{static_cast<rlim_t>(options_.memoryBytes), static_cast<rlim_t>(options_.memoryBytes)};
    rlimit none{0, 0}, files{64, 64};
#if defined(__SANITIZE_ADDRESS__)
    const bool limitMemory = false;  // the sanitizer reserves terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const bool limitMemory = false;
#else
    const bool limitMemory = true;
#endif
#else
    const bool limitMemory = true;
#endif
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server's blocked signals and ignored SIGPIPE are not the worker's.
        sigset_t unblocked;
        sigemptyset(&unblocked);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(toWorker[0], 0);
        ::dup2(fromWorker[1], 1);
        // Nothing of the server's (its sockets, its database) reaches the worker.
        ::close_range(3, ~0U, 0);
        if (limitMemory) ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toWorker[0]);
    ::close(fromWorker[1]);
    // The child's ends are closed in the parent by now; keeping the write end open would stop
    // read() from ever reporting that the worker had exited.
    if (pid < 0) {
        ::close(toWorker[1]);
        ::close(fromWorker[0]);
        return false;
    }
    s.pid = pid;
    s.in = toWorker[1];
    s.out = fromWorker[0];
    // Half a line left by the previous worker must not become the start of this one's answer.
    s.pending.clear();
    return true;
}

// SIGKILL cannot be caught, so the blocking waitpid ends soon, and it leaves no zombie.
void Verifier::stop(Slot& s) {
    if (s.in >= 0) ::close(s.in);
    if (s.out >= 0) ::close(s.out);
    if (s.pid > 0) {
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, nullptr, 0);
    }
    s = Slot{};
}

// Returns nothing on any failure and sets timedOut only when the deadline passed. It leaves a
// failed worker running, so the caller must stop() it before the slot is used again.
std::optional<Check> Verifier::run(Slot& s, const std::string& bytes, bool& timedOut) {
    timedOut = false;
    if (s.pid <= 0 && !spawn(s)) return std::nullopt;
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // The length goes first, lowest byte first: 300 bytes are announced as 44, 1, 0, 0.
    const unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (!writeAll(s.in, reinterpret_cast<const char*>(len), 4) || !writeAll(s.in, bytes.data(), bytes.size()))
        return std::nullopt;
    // A fixed point in time, so a worker that trickles out bytes cannot extend its allowance.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
    for (;;) {
        const std::size_t eol = s.pending.find('\n');
        if (eol != std::string::npos) {
            const std::string line = s.pending.substr(0, eol);
            s.pending.erase(0, eol + 1);
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return std::nullopt;
            return checkOf(j);
        }
        // An answer is a line of a few hundred bytes; a worker that talks on is broken.
        if (s.pending.size() > 65536) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return std::nullopt;
        }
        pollfd p{s.out, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // Goes round again so that the deadline test above sets timedOut.
        if (r == 0) continue;
        char buf[4096];
        const ssize_t got = ::read(s.out, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        s.pending.append(buf, static_cast<std::size_t>(got));
    }
}

std::optional<Check> Verifier::check(const std::string& bytes) {
    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        // The only case with an empty result: with 2 workers busy and a queue of 16 full, the next
        // caller is turned away at once. Failed checks return a verdict instead.
        if (busy() == static_cast<int>(slots_.size()) && waiting_ >= options_.queue) return std::nullopt;
        ++waiting_;
        freed_.wait(lock, [&] {
            for (Slot& s : slots_)
                if (!s.busy) return true;
            return false;
        });
        --waiting_;
        for (Slot& s : slots_)
            if (!s.busy) {
                slot = &s;
                break;
            }
        slot->busy = true;
    }
    // A worker that died or hung is replaced and the replay tried once more, so a worker
    // lost for another reason does not cost a player their run; a replay that kills two
    // workers is the replay's fault.
    std::optional<Check> result;
    bool timedOut = false;
    for (int attempt = 0; attempt < 2 && !result; ++attempt) {
        result = run(*slot, bytes, timedOut);
        if (!result) {
            std::lock_guard lock(mutex_);
            stop(*slot);
            ++restarts_;
            if (timedOut) break;  // a runaway check would run away again
        }
    }
    if (!result) {
        Check failed;
        failed.verdict = timedOut ? "too long" : "damaged";
        failed.detail = timedOut ? "the check took longer than the server allows" : "the checker could not play it";
        result = failed;
    }
    {
        std::lock_guard lock(mutex_);
        slot->busy = false;
    }
    // One slot came free, so one waiter is enough to wake.
    freed_.notify_one();
    return result;
}

// The caller must hold mutex_.
int Verifier::busy() const {
    int n = 0;
    for (const Slot& s : slots_) n += s.busy;
    return n;
}

int Verifier::busyWorkers() const {
    std::lock_guard lock(mutex_);
    return busy();
}

int Verifier::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

uint64_t Verifier::restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
}

nlohmann::json checkJson(const Check& c) {
    return {{"verdict", c.verdict}, {"detail", c.detail}, {"score", c.score},       {"ship", c.ship},
            {"daily", c.daily},     {"identity", c.identity}, {"seconds", c.seconds}};
}

// Missing keys take defaults, so an answer of {} reads as "damaged" with score 0. The keys must
// match those checkJson() writes.
Check checkOf(const nlohmann::json& j) {
    Check c;
    c.verdict = j.value("verdict", "damaged");
    c.detail = j.value("detail", "");
    c.score = j.value("score", int64_t(0));
    c.ship = j.value("ship", "");
    c.daily = j.value("daily", "");
    c.identity = j.value("identity", "");
    c.seconds = j.value("seconds", 0.0);
    return c;
}

}  // namespace vorsilt::server
