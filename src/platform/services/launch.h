#pragma once
// Starting a helper program (the system's opener) without a shell and without waiting
// for it: the argument vector goes to the program as it is, so nothing in an address or
// a file name is ever interpreted.
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Starts argv[0] (searched on PATH) with argv; returns at once. False, with a one-line
// reason in `error`, when it could not be started.
bool launchDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// A program started to learn how it ends (a check run in a process of its own): its
// output goes nowhere. `start` returns false, with a reason, when it could not be
// started; `ended` never waits, and once true gives the exit code (-1: it was killed).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // a child still running is left to run
    ChildProcess(ChildProcess&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, std::string* error = nullptr);
    bool ended(int& exitCode);

private:
    void letGo();
    long id_ = 0;
};

// The path of the running program's own file; empty when it cannot be known.
std::string ownProgram();

// How the local services start programs; tests put a recorder here.
using Launcher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;
Launcher defaultLauncher();

}  // namespace engine
