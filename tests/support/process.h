#pragma once
// Child processes for the tests that run the real binary (or a shell line around it): each
// runs in a process group of its own, its stdout and stderr are kept together, and it has a
// deadline. A child still running at its deadline is killed with everything it started (a
// virtual display, a server, a browser) and the test fails saying which command hung, so a
// hung child costs one test its deadline instead of holding the whole suite.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// Below the suite's own per-test timeout (CMakeLists.txt), so the child is ended by us.
inline constexpr std::chrono::seconds kChildDeadline{240};

struct Exit {
    int status = -1;         // its exit code; -1 when it did not exit by itself
    bool signalled = false;  // ended by a signal (the deadline's included)
    bool timedOut = false;   // killed at its deadline
    std::string out;         // what it printed, both streams
};

class Child {
public:
    // Starts argv[0] (a path) with stdin from /dev/null.
    explicit Child(const std::vector<std::string>& argv);
    ~Child();  // kills a child that was not waited for
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept;

    // Reads its output to the end and waits for it, at most until `deadline`.
    Exit finish(std::chrono::steady_clock::time_point deadline);
    Exit finish() { return finish(std::chrono::steady_clock::now() + kChildDeadline); }

private:
    std::string what_;  // the command, for the failure message
    pid_t pid_ = -1;
    int out_ = -1;
};

// Waits for `pid` until `deadline`, then kills its process group (or, with `group` false,
// the process alone) and reaps it. Its wait status; `timedOut` says whether it was killed.
int waitOrKill(pid_t pid, std::chrono::steady_clock::time_point deadline, bool group, bool* timedOut = nullptr);

Exit run(const std::vector<std::string>& argv, std::chrono::seconds deadline = kChildDeadline);
// A shell command line (redirections, pipes, `VAR=value` prefixes).
Exit shell(const std::string& command, std::chrono::seconds deadline = kChildDeadline);
// `vorsilt ARGS` (through the shell, so ARGS may quote); `program` for another build of it.
Exit game(const std::string& args, const char* program = VORSILT_BINARY);
// Starts every command line before waiting for any; their exits in the same order.
std::vector<Exit> shellAtOnce(const std::vector<std::string>& commands, std::chrono::seconds deadline = kChildDeadline);

}  // namespace testsupport
