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

// How the local services start programs; tests put a recorder here.
using Launcher = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;
Launcher defaultLauncher();

}  // namespace engine
