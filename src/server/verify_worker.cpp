// `vorsilt verify-worker`: the process the server's Verifier starts. It reads replays on
// stdin (4 bytes of length, little-endian, then the bytes) and answers each with one JSON
// line on stdout, until stdin ends. It never opens a socket, dies with the server, and
// gets a CPU-time budget per replay.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "platform/replay.h"
#include "platform/shared_state.h"
#include "replay_check.h"
#include "server/crypto.h"
#include "server/verifier.h"

namespace vorsilt::server {

namespace {

// No network: socket(2) fails with EPERM from here on (a seccomp filter; where the
// architecture is not one we know, the other limits still hold).
void forbidSockets() {
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
#if defined(__x86_64__)
    constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog);
#endif
}

bool readAll(int fd, char* p, std::size_t n) {
    while (n) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// What made the run, and nothing else: the same run re-encoded, renamed or with a record
// key it never reads added is still the same run.
std::string identityOf(const engine::Replay& r) {
    engine::Replay core;
    core.gameVersion = r.gameVersion;
    core.contentHash = r.contentHash;
    core.seed = r.seed;
    core.scene = r.scene;
    core.daily = r.daily;
    core.screen = r.screen;
    core.steps = r.steps;
    core.reports = r.reports;
    core.resizes = r.resizes;
    return sha256Hex(engine::encodeReplay(core));
}

}  // namespace

Check checkReplay(const std::string& bytes, const std::string& contentDir) {
    Check c;
    engine::Replay r;
    std::string error;
    if (bytes.size() > kMaxReplayBytes) {
        c.verdict = "too long";
        c.detail = "over " + std::to_string(kMaxReplayBytes / 1024) + " KB";
        return c;
    }
    if (!engine::decodeReplay(bytes, r, error)) {
        c.verdict = "damaged";
        c.detail = error;
        return c;
    }
    c.seconds = r.seconds();
    // Checked before playing: the frames' times are in the file, and so is the cost.
    if (!(r.seconds() <= kMaxRunSeconds) || r.frameCount() > static_cast<uint64_t>(kMaxRunSeconds * 500)) {
        c.verdict = "too long";
        c.detail = "over " + std::to_string(int(kMaxRunSeconds / 60)) + " minutes of play";
        return c;
    }
    const replays::Verdict v = replays::verify(r, contentDir);
    engine::resetSharedState();
    // The checker also holds the replay to the game's rules (the ship its record flies, a
    // challenge's seed, ship and upgrades): a claim that breaks one "differs", unplayed.
    switch (v.kind) {
        case replays::Verdict::Refused: c.verdict = "other version"; break;
        case replays::Verdict::Differs: c.verdict = "did not reproduce"; break;
        case replays::Verdict::Damaged: c.verdict = "damaged"; break;
        case replays::Verdict::Reproduced: c.verdict = "reproduced"; break;
    }
    c.detail = v.message;
    if (!v.reproduced()) return c;
    // Every figure is the one the check certifies, never the one the file claims.
    c.score = v.certified.score;
    c.ship = v.certified.ship;
    c.daily = v.certified.daily;
    c.identity = identityOf(r);
    return c;
}

int verifyWorker(const std::string& contentDir, int cpuSeconds) {
    // Dies with the server. Had it gone before this line, stdin is at its end and the loop
    // below ends at once. (No getppid() check: in a container the server may be process 1.)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    forbidSockets();
    // Answers go to a descriptor of their own: anything the game prints lands on stderr
    // and cannot garble them.
    const int answers = ::dup(1);
    ::dup2(2, 1);
    for (;;) {
        unsigned char len[4];
        if (!readAll(0, reinterpret_cast<char*>(len), 4)) return 0;
        const uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24;
        if (n > kMaxReplayBytes) return 2;  // the server never sends more
        std::string bytes(n, '\0');
        if (!readAll(0, bytes.data(), n)) return 0;
        // This replay's CPU budget: a runaway dies of SIGXCPU and the server sees it go.
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
        rlimit cpu{spent + static_cast<rlim_t>(cpuSeconds), RLIM_INFINITY};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const std::string line = checkJson(checkReplay(bytes, contentDir)).dump() + "\n";
        for (std::size_t at = 0; at < line.size();) {
            const ssize_t w = ::write(answers, line.data() + at, line.size() - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return 1;
            at += static_cast<std::size_t>(w);
        }
    }
}

}  // namespace vorsilt::server
