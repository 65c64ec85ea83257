/*
 * Starts a program in a process group of its own with both output streams on one pipe, collects
 * what it prints, and reaps it. The Child constructor forks, finish() empties the pipe and then
 * waits, and the destructor ends a child that finish() never took. pid_ and out_ mark what a Child
 * still owns: -1 means nothing to reap or close, so finish() and a move both reset them.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

using Clock = std::chrono::steady_clock;

namespace {

int millisUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 60000 ? 60000 : static_cast<int>(left);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv) {
    for (const std::string& a : argv) what_ += (what_.empty() ? "" : " ") + a;
    int pipeFds[2];
    // O_CLOEXEC keeps this pipe out of other children that exec while it is open; a stray write
    // end held by one of them would delay end of file here. The dup2 copies below lose the flag
    // and survive execv.
    if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        execv(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or print twice.
        _exit(127);
    }
    // While the parent holds the write end, read can never report end of file.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        return;
    }
    setpgid(pid_, pid_);  // as the child does: whichever runs first, the group exists before any kill
    out_ = pipeFds[0];
}

Child::Child(Child&& other) noexcept : what_(std::move(other.what_)), pid_(other.pid_), out_(other.out_) {
    other.pid_ = -1;
    other.out_ = -1;
}

Child::~Child() {
    if (out_ >= 0) close(out_);
    // A deadline of now means one look with WNOHANG, then SIGKILL to the group.
    if (pid_ > 0) waitOrKill(pid_, Clock::now(), true);
}

int waitOrKill(pid_t pid, Clock::time_point deadline, bool group, bool* timedOut) {
    if (timedOut) *timedOut = false;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return status;
        if (r == 0 && Clock::now() >= deadline) break;
        poll(nullptr, 0, 5);
    }
    if (timedOut) *timedOut = true;
    ::kill(group ? -pid : pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

Exit Child::finish(Clock::time_point deadline) {
    Exit e;
    if (pid_ <= 0) {
        ADD_FAILURE() << "could not start " << what_;
        return e;
    }
    char buf[4096];
    for (;;) {
        pollfd p{out_, POLLIN, 0};
        const int ready = poll(&p, 1, millisUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the deadline (what it printed so far is kept)
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        e.out.append(buf, static_cast<size_t>(n));
    }
    close(out_);
    out_ = -1;
    const int status = waitOrKill(pid_, deadline, true, &e.timedOut);
    pid_ = -1;
    e.signalled = WIFSIGNALED(status);
    // Once timed out the answer is -1, even if the child exited with 0 just before the signal
    // landed.
    e.status = WIFEXITED(status) && !e.timedOut ? WEXITSTATUS(status) : -1;
    if (e.timedOut) ADD_FAILURE() << "still running at its deadline, killed: " << what_ << "\n" << e.out;
    return e;
}

Exit run(const std::vector<std::string>& argv, std::chrono::seconds deadline) {
    return Child(argv).finish(Clock::now() + deadline);
}

Exit shell(const std::string& command, std::chrono::seconds deadline) {
    return run({"/bin/sh", "-c", command}, deadline);
}

Exit game(const std::string& args, const char* program) { return shell(std::string(program) + " " + args); }

std::vector<Exit> shellAtOnce(const std::vector<std::string>& commands, std::chrono::seconds deadline) {
    // One end time for all: three commands at 240 s are given 240 s together, not 720.
    const Clock::time_point end = Clock::now() + deadline;
    std::vector<Child> children;
    children.reserve(commands.size());
    for (const std::string& c : commands) children.emplace_back(std::vector<std::string>{"/bin/sh", "-c", c});
    std::vector<Exit> out;
    for (Child& c : children) out.push_back(c.finish(end));
    return out;
}

}  // namespace testsupport
