#pragma once
// Runs the `vorsilt` command as a separate process, the way a player or CI would, and
// keeps what it printed (stdout and stderr together) and its exit status.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace clirun {

struct Result {
    int status = -1;
    std::string out;
};

inline Result run(const std::string& args, const char* program = VORSILT_BINARY) {
    Result r;
    const std::string cmd = std::string(program) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace clirun
