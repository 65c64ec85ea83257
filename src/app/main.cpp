#include <cstdio>
#include <cstring>
#include <string>

#include "app/cli.h"

namespace {

const char* kHelp = R"(vorsilt — a one-finger arcade shoot-'em-up

usage: vorsilt <command> [options]

commands:
  play [--scene NAME] [--record-dir DIR] [--seed S] [--frames N] [--screenshot FILE]
       [--touch-script FILE] [--bot]
        play in a window
  sim [--scene NAME] [--runs N] [--seed S] [--record-dir DIR] [--max-seconds T] [--bot NAME] [--ship NAME] [--json]
      [--daily YYYY-MM-DD]
        play whole runs headless at 60 frames per second of simulated time
  check-content [DIR|FILE] [--list-types]
        check every scene and template; exit 0 when clean
  replay FILE [--json] [--content DIR]
        play a replay again headless; exit 0 when it reproduces its run
  record show [--record-dir DIR]
        print the stored record as JSON, sorted by key
  --help, --version
)";

}  // namespace

int main(int argc, char** argv) {
    using namespace vorsilt::cli;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("vorsilt %s\n", VORSILT_VERSION);
        return 0;
    }
    std::string cmd = argv[1];
    Args args;
    std::string error;
    bool ok = false;
    if (cmd == "check-content") ok = parse(argc, argv, 2, {"--list-types"}, args, error);
    else if (cmd == "sim") ok = parse(argc, argv, 2, {"--json", "--verbose"}, args, error);
    else if (cmd == "record") ok = parse(argc, argv, 2, {}, args, error);
    else if (cmd == "play") ok = parse(argc, argv, 2, {"--bot"}, args, error);
    else if (cmd == "replay") ok = parse(argc, argv, 2, {"--json"}, args, error);
    else {
        std::fprintf(stderr, "vorsilt: unknown command '%s' (see vorsilt --help)\n", cmd.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "vorsilt %s: %s\n", cmd.c_str(), error.c_str());
        return 2;
    }
    args.command = cmd;
    if (cmd == "check-content") return checkContent(args);
    if (cmd == "sim") return sim(args);
    if (cmd == "record") return record(args);
    if (cmd == "replay") return replay(args);
    return play(args);
}
