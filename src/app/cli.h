#pragma once
// The command line: `vorsilt <command> [options]`.
#include <map>
#include <string>
#include <vector>

namespace vorsilt::cli {

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --name value, or --flag -> "1"
    bool has(const std::string& k) const { return options.count(k) != 0; }
    std::string get(const std::string& k, const std::string& def = "") const {
        auto it = options.find(k);
        return it == options.end() ? def : it->second;
    }
};

// Parses options; `flags` take no value. Returns false with a message on a bad line.
bool parse(int argc, char** argv, int first, const std::vector<std::string>& flags, Args& out, std::string& error);
bool toInt(const std::string& s, long long& out);
bool toDouble(const std::string& s, double& out);

int checkContent(const Args& a);
int sim(const Args& a);
int record(const Args& a);
int play(const Args& a);
int replay(const Args& a);

}  // namespace vorsilt::cli
