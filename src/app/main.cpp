/*
 * Picks the command named by the first argument and returns its result as the exit code. Help and
 * version are answered first, then the name is checked, and parse() must accept the remaining
 * words before a command runs.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cli.h"

int main(int argc, char** argv) {
    using namespace vorsilt::cli;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fputs(help().c_str(), argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("vorsilt %s\n", VORSILT_VERSION);
        return 0;
    }
    const std::string cmd = argv[1];
    if (!findCommand(cmd)) {
        std::fprintf(stderr, "vorsilt: unknown command '%s' (see vorsilt --help)\n", cmd.c_str());
        return 2;
    }
    Args args;
    std::string error;
    if (!parse(cmd, argc, argv, 2, args, error)) return badUsage(cmd, error);
    if (cmd == "check-content") return checkContent(args);
    if (cmd == "sim") return sim(args);
    if (cmd == "record") return record(args);
    if (cmd == "replay") return replay(args);
    if (cmd == "serve") return serve(args);
    if (cmd == "verify-worker") return verifyWorker(args);
    if (cmd == "balance") return balance(args);
    // Reached by a table command without a branch above, so a new command needs its own line here
    // or it starts play.
    return play(args);
}
