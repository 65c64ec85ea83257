#include "platform/services/launch.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace engine {

namespace {

// Children already started, reaped without blocking whenever another starts, so openers
// that have exited do not linger as zombies.
std::mutex childrenMutex;
std::vector<pid_t> children;

void reapExited() {
    std::erase_if(children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

bool launchDetached(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program to start";
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::lock_guard<std::mutex> lock(childrenMutex);
    reapExited();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    children.push_back(pid);
    return true;
}

Launcher defaultLauncher() {
    return [](const std::vector<std::string>& argv, std::string* error) { return launchDetached(argv, error); };
}

}  // namespace engine
