#pragma once
// The command line: `vorsilt <command> [options]`.
#include <map>
#include <string>
#include <vector>

namespace vorsilt {
struct StartedGame;
}

namespace vorsilt::cli {

// Every command the parser knows, with how many words may follow it besides options.
struct CommandSpec {
    const char* name;
    const char* positional;  // shown in the usage, e.g. "[DIR|FILE]"; "" for none
    int maxPositional;
    const char* help;
};

// Every option the parser accepts, one line each: its command, its name, the value it
// takes ("" for a flag that takes none) and a line of help. Anything else is refused.
struct OptionSpec {
    const char* command;
    const char* name;
    const char* value;
    const char* help;
    bool repeatable = false;  // may be given more than once, each value kept
};

const std::vector<CommandSpec>& commands();
const std::vector<OptionSpec>& options();
const CommandSpec* findCommand(const std::string& name);
// "usage: vorsilt sim [--runs N] ..." for one command, built from the tables.
std::string usage(const std::string& command);
// The whole --help text.
std::string help();

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --name value, or --flag -> "1"
    // Every value of a repeatable option, in the order given (the first is in `options`).
    std::map<std::string, std::vector<std::string>> repeated;
    bool has(const std::string& k) const { return options.count(k) != 0; }
    std::string get(const std::string& k, const std::string& def = "") const {
        auto it = options.find(k);
        return it == options.end() ? def : it->second;
    }
};

// Parses argv[first..] for `command` against the tables: unknown options, a missing
// value, an option given twice and too many positional words are errors.
bool parse(const std::string& command, int argc, char** argv, int first, Args& out, std::string& error);

// Whole numbers and finite numbers, the whole text and nothing else.
bool toInt(const std::string& s, long long& out);
bool toDouble(const std::string& s, double& out);
// Reads option `name` when given and checks it lies in [lo, hi]; `out` keeps its default
// when the option is absent. On failure `error` says what the option takes.
bool intOption(const Args& a, const std::string& name, long long lo, long long hi, long long& out, std::string& error);
bool numberOption(const Args& a, const std::string& name, double lo, double hi, double& out, std::string& error);
// Prints "vorsilt CMD: message" and the command's usage on stderr; returns 2.
int badUsage(const std::string& command, const std::string& message);
// Says on stderr why the game did not start (each content error as it stands, or
// "vorsilt CMD: no scene ..."); returns 1.
int startFailed(const std::string& command, const StartedGame& game);

int checkContent(const Args& a);
int sim(const Args& a);
int record(const Args& a);
int play(const Args& a);
int replay(const Args& a);
int serve(const Args& a);
int verifyWorker(const Args& a);
int balance(const Args& a);

}  // namespace vorsilt::cli
