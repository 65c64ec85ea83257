/*
 * Starts other programs through posix_spawn, passing the argument vector straight on with no shell
 * in between. Detached programs go into a shared list that is reaped on the next launch, while a
 * ChildProcess keeps its own id and is polled through ended(). The two never share a pid, so
 * neither takes the other's exit status.
 */
#include "platform/services/launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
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
// Touched only with childrenMutex held.
std::vector<pid_t> children;

void reapExited() {
    // waitpid gives 0 while the child runs, so it stays listed. Its pid (just reaped) or -1
    // (nothing to wait for) removes it.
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
    // The spawn call wants char* pointers; these borrow from argv, which outlives the call. A null
    // pointer must end the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::lock_guard<std::mutex> lock(childrenMutex);
    reapExited();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        // The spawn functions return the error number themselves, so rc is read here and not
        // errno.
        if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    children.push_back(pid);
    return true;
}

bool ChildProcess::start(const std::vector<std::string>& argv, std::string* error) {
    if (id_ != 0 || argv.empty() || argv[0].empty()) {
        if (error) *error = id_ != 0 ? "a program is already running here" : "no program to start";
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Unlike launchDetached(), this does not search PATH: argv[0] must be a path to the program.
    const int rc = posix_spawn(&pid, args[0], &io, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (rc != 0) {
        if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    id_ = pid;
    return true;
}

bool ChildProcess::ended(int& exitCode) {
    if (id_ == 0) return false;
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
    if (done == 0) return false;
    // An exit with code 3 gives 3; death by a signal or a failed wait gives -1.
    exitCode = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The pid is reaped and the system may hand it out again, so it must not be waited for twice.
    // Clearing it also lets start() be used again.
    id_ = 0;
    return true;
}

void ChildProcess::letGo() {
    // Reaped if it has ended; one still running is left to run (the system takes it over
    // when this program ends). Nothing shared is touched: this may run as the program exits.
    if (id_ != 0) waitpid(static_cast<pid_t>(id_), nullptr, WNOHANG);
    id_ = 0;
}

ChildProcess::~ChildProcess() { letGo(); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The old child is let go before its id is overwritten, or nothing here could reap it any
        // more.
        letGo();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

std::string ownProgram() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

Launcher defaultLauncher() {
    return [](const std::vector<std::string>& argv, std::string* error) { return launchDetached(argv, error); };
}

}  // namespace engine
