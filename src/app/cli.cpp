#include "app/cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "game.h"
#include "platform/hex.h"
#include "platform/services/online.h"
#include "platform/store.h"

namespace vorsilt::cli {

// ---------------------------------------------------------------- the tables
// Add a command or an option here, one line each; the parser, the usage lines and --help
// all come from these two tables.

const std::vector<CommandSpec>& commands() {
    // Built on the first call and kept until the program ends, so the pointers findCommand() hands
    // out stay valid. The number is how many positional words parse() accepts: with 0, as for sim,
    // the first such word is an error.
    static const std::vector<CommandSpec> table = {
        {"play", "", 0, "play in a window"},
        {"sim", "", 0, "play whole runs headless at 60 frames per second of simulated time"},
        {"check-content", "[DIR|FILE]", 1, "check every scene and template; exit 0 when clean"},
        {"record", "show", 1, "print the stored record as JSON, sorted by key; changes nothing"},
        {"replay", "FILE", 1, "play a replay again headless; exit 0 when it reproduces its run"},
        {"serve", "", 0, "the online service: players, boards and every run checked by playing it again"},
        {"verify-worker", "", 0, "(started by serve) check replays read on stdin, one JSON line each"},
        {"balance", "", 0, "play the bot through every ship and upgrade level; write a page of plots and the figures"},
    };
    return table;
}

const std::vector<OptionSpec>& options() {
    // The rows hold no defaults or ranges as data; those named in the help text must be applied by
    // the code that reads the option. An empty third field makes a flag. Rows of one command need
    // not stand together, but their order here is their order in the usage and help.
    static const std::vector<OptionSpec> table = {
        {"play", "--scene", "NAME", "start on this scene instead of the intro"},
        {"play", "--record-dir", "DIR", "keep the record in DIR"},
        {"play", "--seed", "S", "seed of the game's randomness"},
        {"play", "--frames", "N", "quit after N frames (fixed steps)"},
        {"play", "--screenshot", "FILE", "write the last frame as a PNG"},
        {"play", "--touch-script", "FILE", "replay touches from FILE (fixed steps)"},
        {"play", "--bot", "", "let the simulated player play"},
        {"play", "--content", "DIR", "load content from DIR"},
        {"play", "--replay", "FILE", "show a replay at its pace (Right/F faster, Left slower, Space pauses)"},
        {"play", "--flash-report", "FILE", "measure every frame's flashing; write the JSON report to FILE at the end"},
        {"play", "--reduce-flashing", "", "turn \"Reduce flashing\" on for this session"},
        {"play", "--server", "URL", "play online: sign in to the game server at URL (http(s)://HOST[:PORT])"},

        {"sim", "--scene", "NAME", "start on this scene"},
        {"sim", "--runs", "N", "play N runs (default 1)"},
        {"sim", "--seed", "S", "seed of the game's randomness"},
        {"sim", "--record-dir", "DIR", "keep the record in DIR (default: in memory)"},
        {"sim", "--max-seconds", "T", "end a run after T simulated seconds (default 900)"},
        {"sim", "--bot", "NAME", "the simulated player"},
        {"sim", "--ship", "NAME", "own and select this ship before the first run"},
        {"sim", "--upgrades", "L", "every drop-odds upgrade at level L (0-5) before the first run"},
        {"sim", "--json", "", "one JSON line per run (the default)"},
        {"sim", "--verbose", "", "let the game's log lines through"},
        {"sim", "--content", "DIR", "load content from DIR"},
        {"sim", "--daily", "YYYY-MM-DD", "play that day's challenge (its seed, the fixed ship, no upgrades)"},
        {"sim", "--reduce-flashing", "", "turn \"Reduce flashing\" on for this session"},
        {"sim", "--server", "URL", "send the finished runs to the game server at URL, then print their outcome and rank"},

        {"check-content", "--list-types", "", "list the component types instead"},

        {"record", "--record-dir", "DIR", "the record's folder"},

        {"replay", "--json", "", "print the run line on one line"},

        {"balance", "--runs", "N", "runs a ship and a level (default 200)"},
        {"balance", "--seed", "S", "seed of every worker's runs (default 1)"},
        {"balance", "--ship", "NAME", "this ship only"},
        {"balance", "--all-ships", "", "every ship (the default)"},
        {"balance", "--out", "DIR", "write balance.html and balance.json into DIR (default balance)"},
        {"balance", "--jobs", "N", "worker processes at once (default: one a core)"},
        {"balance", "--max-seconds", "T", "end a run after T simulated seconds (default 900); such runs are flagged"},
        {"balance", "--content", "DIR", "load content from DIR"},
        {"replay", "--content", "DIR", "re-simulate with content from DIR"},
        {"replay", "--claim-score", "N", "the score shown beside the replay (a board entry's): certify it or fail"},
        {"replay", "--claim-ship", "SHIP", "the ship shown beside it"},
        {"replay", "--claim-daily", "DATE", "the challenge's date shown beside it, or 'ordinary'"},

        {"serve", "--listen", "ADDR:PORT", "where to listen (default 127.0.0.1:8080; port 0: any free one)"},
        {"serve", "--database", "URL", "postgresql://... or a SQLite file (default $XDG_DATA_HOME/vorsilt-server/server.db)"},
        {"serve", "--web", "DIR", "also serve the browser page from DIR on the same origin"},
        {"serve", "--workers", "N", "processes that check replays (default: one a core)"},
        {"serve", "--content", "DIR", "check replays against the content in DIR"},
        {"serve", "--address-rate", "R", "requests a second from one address (default 50; 0: no limit)"},
        {"serve", "--run-rate", "R", "runs a second from one player (default 0.5; 0: no limit)"},
        {"serve", "--allow-origin", "ORIGIN",
         "let pages from ORIGIN (scheme://host[:port]) call the API from a browser; repeatable", true},

        {"verify-worker", "--content", "DIR", "check against the content in DIR"},
        {"verify-worker", "--cpu-seconds", "N", "CPU time one check may take (default 60)"},
    };
    return table;
}

// ---------------------------------------------------------------- parsing

const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

namespace {

// Matches command and name together, because one name can differ between commands: --bot is a flag
// for play but takes a NAME for sim. Null therefore also covers an option that belongs to another
// command.
const OptionSpec* findOption(const std::string& command, const std::string& name) {
    for (const OptionSpec& o : options())
        if (command == o.command && name == o.name) return &o;
    return nullptr;
}

std::string optionWord(const OptionSpec& o) {
    return o.value[0] ? std::string(o.name) + " " + o.value : std::string(o.name);
}

}  // namespace

std::string usage(const std::string& command) {
    const CommandSpec* c = findCommand(command);
    if (!c) return "usage: vorsilt <command> [options] (see vorsilt --help)\n";
    std::string line = std::string("usage: vorsilt ") + c->name;
    if (c->positional[0]) line += std::string(" ") + c->positional;
    std::string out;
    for (const OptionSpec& o : options()) {
        if (command != o.command) continue;
        std::string word = " [" + optionWord(o) + "]";
        // Wraps before an option that would push the line past 92 characters. A single option
        // longer than that would still be written whole, since nothing splits a word.
        if (line.size() + word.size() > 92) {
            out += line + "\n";
            // 15 is the length of "usage: vorsilt ", so the indent reaches the end of the
            // command's name: 18 blanks for sim. Each word brings its own leading blank, which
            // puts it under the first word after the name.
            line = std::string(15 + command.size(), ' ');
        }
        line += word;
    }
    return out + line + "\n";
}

std::string help() {
    std::string out = "vorsilt — a one-finger arcade shoot-'em-up\n\nusage: vorsilt <command> [options]\n\ncommands:\n";
    for (const CommandSpec& c : commands()) {
        out += std::string("  ") + c.name + (c.positional[0] ? std::string(" ") + c.positional : "") + "\n";
        out += std::string("        ") + c.help + "\n";
        for (const OptionSpec& o : options()) {
            if (std::string(o.command) != c.name) continue;
            std::string word = "    " + optionWord(o);
            // Pads to column 26 so the help texts line up, with at least one blank after a longer
            // word. "    --allow-origin ORIGIN" is 25 characters long and just fits.
            word.resize(std::max<std::size_t>(word.size() + 1, 26), ' ');
            out += word + o.help + "\n";
        }
    }
    return out + "  --help, --version\n";
}

// Goes through the words once, left to right, and stops at the first mistake with `error` set.
// `out` must start empty, since words are added to it and a leftover option would count as given
// twice. After a failure it may be partly filled.
bool parse(const std::string& command, int argc, char** argv, int first, Args& out, std::string& error) {
    const CommandSpec* spec = findCommand(command);
    if (!spec) {
        error = "unknown command '" + command + "'";
        return false;
    }
    out.command = command;
    bool onlyPositional = false;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        // The first bare "--" ends the options and is dropped; a later one is an ordinary
        // positional word.
        if (!onlyPositional && a == "--") {
            onlyPositional = true;
            continue;
        }
        // A lone "-" and an empty word are too short to be options, so they count as positional.
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            if (int(out.positional.size()) >= spec->maxPositional) {
                error = "unexpected argument '" + a + "'";
                return false;
            }
            out.positional.push_back(a);
            continue;
        }
        std::string name = a, value;
        const std::size_t eq = a.find('=');
        // Splits at the first '=', so the value may contain more of them, and "--seed=" gives an
        // empty value rather than taking the next word. A word with a single dash is looked up
        // whole.
        const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        const OptionSpec* o = findOption(command, name);
        if (!o) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (out.has(name) && !o->repeatable) {
            error = "option " + name + " is given twice";
            return false;
        }
        if (!o->value[0]) {
            if (inlineValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            // Flags are stored as "1", so has() and get() work on them as on other options.
            value = "1";
        } else if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value (" + o->value + ")";
                return false;
            }
            // The next word is taken whatever it looks like, which lets "--seed -5" pass a
            // negative number. Advancing i keeps the loop from reading the value again as a word
            // of its own.
            value = argv[++i];
        }
        // emplace leaves an existing entry alone, so a repeated option keeps its first value here
        // while `repeated` collects them all in order.
        out.options.emplace(name, value);
        if (o->repeatable) out.repeated[name].push_back(value);
    }
    return true;
}

bool toInt(const std::string& s, long long& out) {
    // strtoll would skip leading blanks and accept a sign alone; neither is a number here.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // Refuses overflow, text without digits, and anything after the number: "12x" stops at the x
    // and "0x10" right after the 0. `out` is untouched on failure.
    if (errno != 0 || end == s.c_str() || *end != '\0') return false;
    out = v;
    return true;
}

bool toDouble(const std::string& s, double& out) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan" without an error, so the finite test is what keeps them
    // out. Later range checks can then compare plain numbers.
    if (errno != 0 || end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// An absent option is a success that leaves `out` alone, so the caller puts the default there
// first. Malformed text and a number out of range give the same message: with lo 1, both "0" and
// "abc" are refused.
bool intOption(const Args& a, const std::string& name, long long lo, long long hi, long long& out, std::string& error) {
    if (!a.has(name)) return true;
    long long v = 0;
    if (toInt(a.get(name), v) && v >= lo && v <= hi) {
        out = v;
        return true;
    }
    error = name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
            a.get(name) + "'";
    return false;
}

bool numberOption(const Args& a, const std::string& name, double lo, double hi, double& out, std::string& error) {
    if (!a.has(name)) return true;
    double v = 0;
    if (toDouble(a.get(name), v) && v >= lo && v <= hi) {
        out = v;
        return true;
    }
    char range[96];
    // %g keeps the bounds short, 0.5 rather than the 0.500000 of std::to_string, but rounds them
    // to six significant digits in the message. The check above uses the exact values.
    std::snprintf(range, sizeof range, "a number from %g to %g", lo, hi);
    error = name + " takes " + range + ", not '" + a.get(name) + "'";
    return false;
}

int badUsage(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "vorsilt %s: %s\n%s", command.c_str(), message.c_str(), usage(command).c_str());
    return 2;
}

int startFailed(const std::string& command, const StartedGame& game) {
    // The if and else form one statement, so the loop covers both without braces. An empty error
    // list prints nothing, yet the result is still 1.
    for (const auto& e : game.errors)
        if (game.failure == StartedGame::Failure::Scene) std::fprintf(stderr, "vorsilt %s: %s\n", command.c_str(), e.c_str());
        else std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
}

namespace {

// Keys and strings are bytes; JSON wants UTF-8. Valid sequences pass as they are, every
// other byte is shown as the text \xHH.
std::string showable(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. 0 marks
        // a byte that cannot start a sequence, such as a stray continuation byte.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test comes first because the next loop reads up to p[i + len - 1]; a sequence
        // cut off by the end of the string is refused here.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len > 1) {
            // No overlong forms, no surrogates, nothing past U+10FFFF.
            std::uint32_t cp = c & (0x7f >> len);
            // The lead byte's payload is shifted up by six bits for each continuation byte. For C3
            // A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3f);
            // Indexed by sequence length: the smallest code point that needs that many bytes. C0
            // 80 decodes to 0, below 0x80, and is refused as overlong.
            static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= least[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            // Steps over one byte, not the whole failed sequence, so the bytes after it get their
            // own chance: C3 41 becomes an escape followed by a plain A.
            engine::appendEscapedByte(out, c);
            ++i;
        }
    }
    return out;
}

}  // namespace

int record(const Args& a) {
    // The emptiness test must stay first, as it guards the access to positional[0].
    if (a.positional.empty() || a.positional[0] != "show")
        return badUsage("record", a.positional.empty() ? "which record command? (show)"
                                                       : "unknown record command '" + a.positional[0] + "'");
    const std::string dir = a.get("--record-dir", engine::Store::defaultRecordDir());
    if (dir.empty()) {
        std::fprintf(stderr, "vorsilt record: no data directory (neither XDG_DATA_HOME nor HOME is set); "
                             "name one with --record-dir\n");
        return 1;
    }
    // Read-only: showing a record never moves, creates or writes anything.
    engine::RecordView view = engine::Store::view(dir);
    // Notes go to stderr even when the record is fine, so stdout holds nothing but the JSON and
    // can be piped.
    for (const std::string& note : view.notes) std::fprintf(stderr, "%s\n", note.c_str());
    if (view.state != engine::RecordView::State::Ok) {
        std::fprintf(stderr, "vorsilt record: %s%s\n", view.reason.c_str(),
                     view.state == engine::RecordView::State::Damaged ? "; the file is left as it is" : "");
        return 1;
    }
    // ordered_json keeps key, type and value in the order they are set. Starting from array()
    // makes an empty record print as [] instead of null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& e : view.entries) {
        nlohmann::ordered_json row;
        // The key has to be valid UTF-8 before dump() below, which by default throws on invalid
        // bytes. String values take the same path.
        row["key"] = showable(e.key);
        row["type"] = engine::storeTypeName(e.value.type);
        // There is no default case: a type without a branch here would give a row that lacks
        // "value".
        switch (e.value.type) {
            case engine::StoreType::Int: row["value"] = e.value.i; break;
            case engine::StoreType::Float: row["value"] = e.value.f; break;
            case engine::StoreType::String:
                // The online player's secret is its password: never printed.
                row["value"] = showable(e.key == engine::onlinekeys::players
                                            ? engine::NetworkGameService::withoutSecrets(e.value.s)
                                            : e.value.s);
                break;
        }
        out.push_back(row);
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

}  // namespace vorsilt::cli
