// The window's way to check and show replays: each in a process of its own, this same
// program run as `vorsilt replay FILE` (to check) or `vorsilt play --replay FILE` (to
// watch), so the game being played keeps its state. Started without a shell: the
// file's path goes to the program as one argument, never interpreted.
#include "app/replay_viewer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/log.h"
#include "platform/services/launch.h"
#include "platform/store.h"
#include "run/run_replays.h"

extern char** environ;

namespace vorsilt::cli {

namespace {

struct Check {
    pid_t pid;
    std::string file;
};

std::string selfProgram() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// Starts argv quietly (its output goes nowhere); 0 when it could not be started.
pid_t spawnQuiet(const std::vector<std::string>& argv, std::string& why) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &io, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (rc != 0) {
        why = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return 0;
    }
    return pid;
}

std::vector<Check>& running() {
    static std::vector<Check> checks;
    return checks;
}

}  // namespace

void installReplayViewer(const std::string& contentDir) {
    const std::string self = selfProgram();
    if (self.empty()) {
        engine::logLine("replay: cannot find this program's own file; board entries are checked at the next start");
        return;
    }
    replays::Viewer v;
    v.watch = [self, contentDir](const std::string& path, std::string& why) {
        return engine::launchDetached({self, "play", "--replay", path, "--content", contentDir}, &why);
    };
    v.check = [self, contentDir](const std::string& path, const std::string& file) {
        std::string why;
        const pid_t pid = spawnQuiet({self, "replay", path, "--content", contentDir}, why);
        if (pid) running().push_back({pid, file});
        else engine::logLine("replay: " + why + "; the entry is checked at the next start");
    };
    v.poll = [](engine::Store& store) {
        std::erase_if(running(), [&store](const Check& c) {
            int status = 0;
            const pid_t done = waitpid(c.pid, &status, WNOHANG);
            if (done == 0) return false;
            // Exit 0: reproduced. A clean "no" (it differs, is refused or unreadable) marks
            // the entry; a check that died is left for the next start.
            if (done == c.pid && WIFEXITED(status)) {
                const int code = WEXITSTATUS(status);
                const char* why = code == 3   ? "its figures differ when played again"
                                  : code == 4 ? "it was refused (other content or game version)"
                                              : "its replay cannot be read";
                if (code != 0) engine::logLine("replay: the board's entry " + c.file + " does not reproduce: " + why);
                replays::markEntry(store, c.file, code == 0 ? replays::BoardEntry::Verified : replays::BoardEntry::Failed,
                                   code == 0 ? "" : why);
            }
            return true;
        });
    };
    replays::setViewer(std::move(v));
}

}  // namespace vorsilt::cli
