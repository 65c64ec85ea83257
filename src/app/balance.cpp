// `vorsilt balance`: what the shipped numbers do, for whoever tunes them. The bot plays
// careers of runs with each ship, and runs with every upgrade at each level, in worker
// processes (`vorsilt sim`, one a job: the game's class-level state is per process), all
// cores at once. The figures go to one JSON file and one HTML page of inline SVG plots.
// Every figure comes from the sim's own run lines, so the two can never disagree, and a
// seed gives the same page byte for byte.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/widgets/pointer.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_ship.h"
#include "progression/shop_item_upgrade.h"
#include "run/tags.h"

// Turns one command line into a balance report in stages: read the menu's prices in this process,
// queue one job per ship career and one per upgrade level, run the jobs as child processes, then
// reduce their run lines to figures. The jobs vector carries the state between stages: balance
// fills in the command lines, runAll adds statuses, runs and failures, and figuresOf reads them.
// The resulting Json is written out as it is and is also the sole input of the page, which draws
// its plots through boxes and lines. The vector must not grow once runAll has begun, because live
// workers are tracked by pointers into it.
extern char** environ;

namespace vorsilt::cli {

namespace {

using Json = nlohmann::ordered_json;

// One worker: a `vorsilt sim` command line and the run lines it printed.
struct Job {
    std::string label;  // a ship's name, or "upgrades 3"
    std::string ship;
    // The sign also sorts the jobs in figuresOf: below zero is a ship's career, zero and up is a
    // point of the upgrade plots. Level 0 is therefore a job of its own and still passes
    // --upgrades 0 to the worker.
    int upgrades = -1;  // -1: as a fresh record has them (none)
    std::vector<std::string> args;
    // The worker's stdout and stderr go to these files, named by job index so that parallel
    // workers do not share one. runAll reads them after the workers have ended and then removes
    // them.
    std::string outFile, errFile;
    pid_t pid = -1;
    // The raw status from waitpid, to be read through the WIFEXITED and WIFSIGNALED family of
    // macros, not as an exit code.
    int status = 0;
    std::vector<Json> runs;
    std::string failure;  // how the worker ended when it did not finish: its runs are partial
};

// The prices the shipped menu asks, read from its own panels.
struct Prices {
    // Each name is the panel object's own name, and figuresOf finds a job's price by comparing it
    // with Job::ship.
    std::vector<std::pair<std::string, int>> ships;  // in the workshop's order
    // The default stands when the menu has no upgrade panel; unlike missing ship panels, that is
    // not an error.
    int upgradeFirst = 100;                          // the first level of one upgrade
};

// Loads the content into a throwaway world, enters the menu scene and steps it one frame before
// looking up the panels by path. False comes with a message, either because the content did not
// load or because no ship panel was found, so a caller that gets true has at least one ship.
bool readPrices(const std::string& contentDir, Prices& out, std::string& error) {
    engine::World world;
    engine::Content content;
    std::vector<std::string> errors;
    engine::LogCapture quiet;
    if (!loadGameContent(world, content, contentDir, errors)) {
        error = errors.empty() ? "the content does not load" : errors.front();
        return false;
    }
    world.loadScene(names::sc_Menu);
    world.frame(1.0 / 60);
    if (engine::Object* list = engine::findPath(world, "Canvas/Shop/Ships/List/Content"))
        for (const engine::Object* panel : list->children())
            if (auto* item = panel->getComponent<ShopItemShip>()) out.ships.emplace_back(panel->name, item->cost);
    if (engine::Object* list = engine::findPath(world, "Canvas/Upgrades/UpgradeTab/List/Content"))
        for (const engine::Object* panel : list->children())
            if (auto* item = panel->getComponent<ShopItemUpgrade>()) {
                // One panel is enough: figuresOf applies this first price to every kind of
                // upgrade, so the loop stops at the first panel that has the component.
                out.upgradeFirst = item->initialCost;
                break;
            }
    if (out.ships.empty()) {
        error = "the menu has no ship panels to read prices from";
        return false;
    }
    return true;
}

// Resolves the running binary, so the workers are the same build as the process that reports on
// them. If the link cannot be read, the plain program name is used.
std::string selfExe() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("vorsilt") : p.string();
}

// Spawns the job with its output redirected to files instead of pipes: a worker cannot block on a
// full pipe, and the parent has nothing to do but wait. posix_spawn returns an error number
// directly, so zero means that job.pid is valid.
bool start(Job& job, const std::string& exe) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, job.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, job.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    std::vector<std::string> words = {exe};
    words.insert(words.end(), job.args.begin(), job.args.end());
    // argv holds pointers into the strings of words, so words must be complete before this loop
    // and must outlive the spawn call. Adding a word afterwards could move the strings and leave
    // the pointers dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&job.pid, exe.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0;
}

// Runs every job, at most `parallel` at a time; false (and a message) when one fails.
// The last jobs (the highest upgrade levels, the dearest ships) play the longest runs, so
// they start first and the cores stay busy to the end.
bool runAll(std::vector<Job>& jobs, int parallel, std::string& error) {
    const std::string exe = selfExe();
    std::size_t next = 0, running = 0;
    // Maps each running worker's pid to its job, so that whichever child ends first can be matched
    // to its record.
    std::map<pid_t, Job*> live;
    while (next < jobs.size() || running > 0) {
        while (running < static_cast<std::size_t>(parallel) && next < jobs.size()) {
            // Counts back from the end: with ten jobs, next = 0 picks index 9, then next = 1 picks
            // index 8. The increment happens here, so a job is taken even if its start fails.
            Job& j = jobs[jobs.size() - 1 - next++];
            if (!start(j, exe)) {
                error = "could not start a worker for " + j.label;
                // Workers already running are waited for, not killed, so that none is left as a
                // zombie when the command gives up.
                for (auto& [pid, other] : live) waitpid(pid, nullptr, 0);
                return false;
            }
            live[j.pid] = &j;
            ++running;
        }
        int status = 0;
        // Blocks until some child ends, which frees one slot for the filling loop above. With four
        // slots and ten jobs, the fifth job starts as soon as any of the first four is done.
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        auto it = live.find(done);
        // A pid that is not in the map was not started by this loop, so it must not free a slot.
        if (it == live.end()) continue;
        it->second->status = status;
        live.erase(it);
        --running;
    }
    // Results are collected in job order after all the waiting is over, so the report does not
    // depend on which worker happened to finish first.
    for (Job& j : jobs) {
        const bool ok = WIFEXITED(j.status) && WEXITSTATUS(j.status) == 0;
        std::ifstream out(j.outFile);
        std::string line;
        while (std::getline(out, line)) {
            if (line.empty()) continue;
            // With exceptions turned off, a line that is not valid JSON comes back as discarded
            // and is skipped. A worker killed while printing can leave such a half-written last
            // line.
            Json parsed = Json::parse(line, nullptr, false);
            if (!parsed.is_discarded()) j.runs.push_back(std::move(parsed));
        }
        if (!ok) {
            // A worker that stops (a crash in the game, say) leaves the runs it finished;
            // the report keeps them, says so, and the command fails at the end.
            std::ifstream err(j.errFile);
            std::stringstream why;
            why << err.rdbuf();
            std::string how = WIFSIGNALED(j.status) ? "killed by signal " + std::to_string(WTERMSIG(j.status))
                                                    : "exit status " + std::to_string(WEXITSTATUS(j.status));
            const std::string said = why.str();
            // Keeps just the first line of what the worker said. Without a newline, find gives
            // npos and substr takes the whole text. The result reads like "exit status 2: "
            // followed by that line.
            if (!said.empty()) how += ": " + said.substr(0, said.find('\n'));
            j.failure = how;
        }
        std::error_code ec;
        std::filesystem::remove(j.outFile, ec);
        std::filesystem::remove(j.errFile, ec);
    }
    // A worker that started but ended badly does not make this false; it is recorded in
    // Job::failure, and balance turns that into the exit code. False is kept for a worker that
    // could not be started.
    return true;
}

// ---- figures ---------------------------------------------------------------------------

double quantile(std::vector<double> v, double q) {
    // Besides giving empty input a plain zero, this keeps size() - 1 below from wrapping around.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Interpolates linearly between the two nearest ranks. For 10, 20, 30, 40 and q = 0.9, at is
    // 2.7, so lo is 2, hi is 3, and the result is 30 + 10 * 0.7 = 37.
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(at));
    // Clamped for q = 1, where lo is already the last index and lo + 1 would read past the end.
    const std::size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Every figure is zero for an empty list, so a worker that finished no run still gives a complete
// object. boxes and page look these keys up by name, so a renamed key must change there too.
Json summary(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return Json{{"min", quantile(v, 0)},     {"p10", quantile(v, 0.1)}, {"p25", quantile(v, 0.25)},
                {"median", quantile(v, 0.5)}, {"p75", quantile(v, 0.75)}, {"p90", quantile(v, 0.9)},
                {"max", quantile(v, 1)},      {"mean", v.empty() ? 0.0 : sum / static_cast<double>(v.size())}};
}

std::vector<double> field(const std::vector<Json>& runs, const char* name) {
    std::vector<double> out;
    // A run line without the field counts as zero instead of being skipped, so the result stays as
    // long as runs, in the same order.
    for (const Json& r : runs) out.push_back(r.value(name, 0.0));
    return out;
}

// The share of runs still alive at each whole second, to the longest run.
Json survival(const std::vector<double>& times) {
    Json curve = Json::array();
    if (times.empty()) return curve;
    const int longest = static_cast<int>(std::ceil(*std::max_element(times.begin(), times.end())));
    // Keeps the curve to about two hundred points. A longest run of 900 s gives a step of 4 s,
    // while anything under 400 s is sampled every second.
    const int step = std::max(1, longest / 200);
    // Goes one step beyond the longest run so that the curve comes down to zero. With a longest
    // run of 10 s and a step of 1, the last point is at 11 s, which no run reached.
    for (int t = 0; t <= longest + step; t += step) {
        int alive = 0;
        // The comparison adds 0 or 1. A run counts as alive at the very second it ended, because
        // the test is >=.
        for (double x : times) alive += x >= t;
        curve.push_back(Json::array({t, static_cast<double>(alive) / static_cast<double>(times.size())}));
    }
    return curve;
}

// Diamonds each run of a career added to the balance (collected, missions and all).
std::vector<double> incomePerRun(const std::vector<Json>& runs) {
    std::vector<double> out;
    // The run lines carry the running balance, so one run's income is the difference from the line
    // before, with the first measured from zero. Balances of 30, 75, 75 give 30, 45, 0. The runs
    // must therefore be in career order.
    double before = 0;
    for (const Json& r : runs) {
        const double now = r.value("currency", 0.0);
        out.push_back(now - before);
        before = now;
    }
    return out;
}

// The first run after which a career had earned `price` in all; null when it never did.
Json runsToEarn(const std::vector<double>& income, double price) {
    // Something free needs no run at all, which is a different answer from the null for a price
    // that was not reached.
    if (price <= 0) return 0;
    double total = 0;
    for (std::size_t i = 0; i < income.size(); ++i) {
        total += income[i];
        // Counts runs from one: with incomes 30, 45, 0 and a price of 70, the total reaches 75 at
        // index 1 and the answer is 2.
        if (total >= price) return static_cast<int>(i + 1);
    }
    return nullptr;
}

// Makes two passes over the jobs, careers first and upgrade levels second, and gathers everything
// the page and the JSON file show. Json here keeps insertion order, so the order in which keys are
// set is the order of the ships and columns in both outputs.
Json figuresOf(const std::vector<Job>& jobs, const Prices& prices, long long runsEach, long long seed, double maxSeconds) {
    Json out;
    out["runsEach"] = runsEach;
    out["seed"] = seed;
    out["maxSeconds"] = maxSeconds;
    Json ships = Json::object();
    // Shared by both passes, so the list of runs cut by the time limit covers careers and upgrade
    // jobs alike; the job label tells them apart.
    Json limitRuns = Json::array();
    for (const Job& j : jobs) {
        if (j.upgrades >= 0) continue;
        Json s;
        // Stays zero when the ship has no panel in the menu's list.
        int price = 0;
        for (const auto& [name, cost] : prices.ships)
            if (name == j.ship) price = cost;
        s["price"] = price;
        s["runs"] = j.runs.size();
        s["score"] = summary(field(j.runs, "score"));
        s["timeLived"] = summary(field(j.runs, "timeLived"));
        s["diamondsCollected"] = summary(field(j.runs, "diamondsCollected"));
        s["survival"] = survival(field(j.runs, "timeLived"));
        Json causes = Json::object();
        std::map<std::string, int> counted;
        for (const Json& r : j.runs) {
            // The contains test is needed because looking up a missing key in a const Json is
            // undefined. The conditional yields a temporary, which the reference keeps alive for
            // the rest of this loop step.
            const Json& c = r.contains("causeOfDeath") ? r["causeOfDeath"] : Json();
            // Whatever is not an object, whether null or absent, is counted as a run that ended
            // without a killer; an object without a name is counted as "?".
            const std::string name = c.is_object() ? c.value("name", "?") : std::string("none (time limit)");
            ++counted[name];
        }
        std::vector<std::pair<std::string, int>> byCount(counted.begin(), counted.end());
        // The map delivers the names alphabetically and the stable sort keeps that order among
        // equal counts, so the output is repeatable. Counts a = 3, b = 5, c = 3 come out as b, a,
        // c.
        std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [name, n] : byCount) causes[name] = n;
        s["causesOfDeath"] = causes;
        const std::vector<double> income = incomePerRun(j.runs);
        s["incomePerRun"] = income;
        Json afford = Json::object();
        // Each price is measured against this career's whole income from its first run; buying one
        // ship does not reduce what counts towards the next.
        for (const auto& [name, cost] : prices.ships) afford[name] = runsToEarn(income, cost);
        s["runsToAffordShip"] = afford;
        Json levels = Json::array();
        const int kinds = static_cast<int>(PowerUpManager::oddsKinds().size());
        for (int level = 1; level <= ShopItemUpgrade::kMaxLevel; ++level) {
            // Level n is taken to cost n times the first price, so the sum up to L is first * L *
            // (L + 1) / 2. With a first price of 100, level 3 costs 100 + 200 + 300 = 600. The
            // division leaves no remainder because L * (L + 1) is even.
            const int one = prices.upgradeFirst * level * (level + 1) / 2;  // levels 1..L of one kind
            levels.push_back({{"level", level},
                              {"priceOneKind", one},
                              {"runsOneKind", runsToEarn(income, one)},
                              {"priceEveryKind", one * kinds},
                              {"runsEveryKind", runsToEarn(income, one * kinds)}});
        }
        s["runsToAffordUpgradeLevel"] = levels;
        int timedOut = 0;
        for (const Json& r : j.runs)
            if (r.value("timedOut", false)) {
                ++timedOut;
                limitRuns.push_back({{"job", j.label}, {"run", r.value("run", 0)}, {"score", r.value("score", 0)},
                                     {"simSeconds", r.value("simSeconds", 0.0)}});
            }
        s["timedOut"] = timedOut;
        ships[j.ship] = s;
    }
    out["ships"] = ships;
    Json upgrades = Json::array();
    // The jobs were queued in rising level order, and keeping that order here lets the page's
    // upgrade lines run from left to right.
    for (const Job& j : jobs) {
        if (j.upgrades < 0) continue;
        int timedOut = 0;
        for (const Json& r : j.runs) timedOut += r.value("timedOut", false) ? 1 : 0;
        upgrades.push_back({{"ship", j.ship},
                            {"level", j.upgrades},
                            {"runs", j.runs.size()},
                            {"timeLived", summary(field(j.runs, "timeLived"))},
                            {"score", summary(field(j.runs, "score"))},
                            {"timedOut", timedOut}});
        for (const Json& r : j.runs)
            if (r.value("timedOut", false))
                limitRuns.push_back({{"job", j.label}, {"run", r.value("run", 0)}, {"score", r.value("score", 0)},
                                     {"simSeconds", r.value("simSeconds", 0.0)}});
    }
    out["upgradeLevels"] = upgrades;
    // An entry here does more than fill a table: balance returns a failing status when this list
    // is not empty.
    Json failures = Json::array();
    for (const Job& j : jobs)
        if (!j.failure.empty()) failures.push_back({{"job", j.label}, {"runsFinished", j.runs.size()}, {"why", j.failure}});
    out["stoppedWorkers"] = failures;
    out["timeLimitRuns"] = limitRuns;
    return out;
}

// ---- the page --------------------------------------------------------------------------

const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f"};

// Whole numbers as such, large ones rounded, small fractions to two places.
std::string num(double v) {
    char buf[32];
    // The tolerance absorbs rounding noise in computed values. So 3 prints as "3", 2.5 as "2.50"
    // and 123.456 as "123".
    const bool whole = std::fabs(v - std::round(v)) < 1e-9 || std::fabs(v) >= 100;
    std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.2f", v);
    return buf;
}

// A number as a command line reads it back exactly.
std::string exact(double v) {
    char buf[40];
    // Seventeen significant digits are enough for any double to survive the trip through text, so
    // the workers get the same time limit as this process.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Covers element text and double-quoted attributes. It is applied to one piece of text at a time,
// before the markup is put around it, since escaping twice would turn "&lt;" into "&amp;lt;".
std::string esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

// A plot area of 640 x 300 with axes from 0 to `xMax` and `yMax`.
struct Plot {
    // The size and the margins for labels; what remains for drawing is 570 by 260, from x = 60 to
    // 630 and from y = 10 to 270.
    static constexpr double W = 640, H = 300, L = 60, B = 30, T = 10, R = 10;
    // Both must be set before open, which writes the tick labels from them; a later change would
    // make the drawn data disagree with the axis.
    double xMax = 1, yMax = 1;
    std::ostringstream svg;
    double x(double v) const { return L + (W - L - R) * (xMax > 0 ? v / xMax : 0); }
    // SVG's y grows downwards, so the value is subtracted from the bottom edge: 0 lands at 270 and
    // yMax at 10. A maximum of zero puts every value on the axis instead of dividing by zero.
    double y(double v) const { return H - B - (H - B - T) * (yMax > 0 ? v / yMax : 0); }
    // Writes the svg element, the axes and five tick labels per axis. It comes first, because the
    // caller then appends its shapes to svg and close ends the element. Passing xTicks = false
    // leaves the room under the x axis for the caller's own labels.
    void open(const std::string& id, const std::string& xLabel, const std::string& yLabel, bool xTicks = true) {
        svg << "<svg id=\"" << id << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
            << "\" viewBox=\"0 0 " << W << " " << H << "\" font-family=\"sans-serif\" font-size=\"11\">";
        svg << "<line x1=\"" << L << "\" y1=\"" << y(0) << "\" x2=\"" << W - R << "\" y2=\"" << y(0) << "\" stroke=\"#333\"/>";
        svg << "<line x1=\"" << L << "\" y1=\"" << y(0) << "\" x2=\"" << L << "\" y2=\"" << T << "\" stroke=\"#333\"/>";
        for (int i = 0; i <= 4; ++i) {
            const double v = yMax * i / 4;
            svg << "<text x=\"" << L - 4 << "\" y=\"" << y(v) + 4 << "\" text-anchor=\"end\">" << num(v) << "</text>";
        }
        for (int i = 0; xTicks && i <= 4; ++i) {
            const double v = xMax * i / 4;
            svg << "<text x=\"" << x(v) << "\" y=\"" << y(0) + 14 << "\" text-anchor=\"middle\">" << num(v) << "</text>";
        }
        svg << "<text x=\"" << (W + L) / 2 << "\" y=\"" << H - 4 << "\" text-anchor=\"middle\">" << esc(xLabel) << "</text>";
        svg << "<text x=\"12\" y=\"" << (H - B) / 2 << "\" transform=\"rotate(-90 12 " << (H - B) / 2
            << ")\" text-anchor=\"middle\">" << esc(yLabel) << "</text>";
    }
    std::string close() {
        svg << "</svg>";
        return svg.str();
    }
};

// One box (p10, p25, median, p75, p90) per ship for one figure.
std::string boxes(const std::string& id, const Json& ships, const char* figure, const std::string& label) {
    Plot p;
    // Starting from 1 keeps a usable scale when a figure is zero for every ship.
    double top = 1;
    for (const auto& [name, s] : ships.items()) top = std::max(top, s[figure]["p90"].get<double>());
    p.yMax = top * 1.1;
    // Each ship gets one unit of the x axis, with its box centred on i + 0.5. With three ships a
    // unit is 190 wide, so the first box is centred at 155 and spans 57 to either side.
    p.xMax = static_cast<double>(ships.size());
    p.open(id, "ship (box: 25-75 %, whiskers: 10-90 %, line: median)", label, false);
    int i = 0;
    for (const auto& [name, s] : ships.items()) {
        const Json& f = s[figure];
        const double cx = p.x(i + 0.5), w = 0.3 * (p.x(1) - p.x(0));
        // These are pixel positions, not values: the larger the figure, the smaller the number.
        const double p10 = p.y(f["p10"].get<double>()), p90 = p.y(f["p90"].get<double>());
        const double p25 = p.y(f["p25"].get<double>()), p75 = p.y(f["p75"].get<double>());
        const double mid = p.y(f["median"].get<double>());
        p.svg << "<line x1=\"" << cx << "\" y1=\"" << p10 << "\" x2=\"" << cx << "\" y2=\"" << p90
              << "\" stroke=\"#555\"/>";
        // The rectangle starts at its upper edge, which is p75, and p25 - p75 is its height
        // because y is flipped. The floor of 0.5 keeps a box visible when both quartiles are
        // equal.
        p.svg << "<rect x=\"" << cx - w << "\" y=\"" << p75 << "\" width=\"" << 2 * w << "\" height=\""
              << std::max(0.5, p25 - p75) << "\" fill=\"" << kPalette[i % 8] << "\" fill-opacity=\"0.6\" stroke=\"#333\"/>";
        p.svg << "<line x1=\"" << cx - w << "\" y1=\"" << mid << "\" x2=\"" << cx + w << "\" y2=\"" << mid
              << "\" stroke=\"#000\" stroke-width=\"2\"/>";
        // Sits at y = 284, the same height at which open would have put the tick labels.
        p.svg << "<text x=\"" << cx << "\" y=\"" << Plot::H - 16 << "\" text-anchor=\"middle\">" << esc(name) << "</text>";
        ++i;
    }
    return p.close();
}

// Lines of (x, y) points, one per named series, with a legend.
std::string lines(const std::string& id, const std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>>& series,
                  const std::string& xLabel, const std::string& yLabel) {
    Plot p;
    p.xMax = 1;
    // Starts from zero, not Plot's default of 1, so that series with small values fill the height.
    // If nothing rises above zero, the scale falls back to 1 below.
    p.yMax = 0;
    for (const auto& [name, pts] : series)
        for (const auto& [x, y] : pts) {
            p.xMax = std::max(p.xMax, x);
            p.yMax = std::max(p.yMax, y);
        }
    p.yMax = p.yMax > 0 ? p.yMax * 1.05 : 1;
    p.open(id, xLabel, yLabel);
    int i = 0;
    for (const auto& [name, pts] : series) {
        p.svg << "<polyline fill=\"none\" stroke=\"" << kPalette[i % 8] << "\" stroke-width=\"1.5\" points=\"";
        for (const auto& [x, y] : pts) p.svg << p.x(x) << "," << p.y(y) << " ";
        p.svg << "\"/>";
        // The legend shares its colour index with the line and moves down 14 for each series. The
        // palette repeats after eight series.
        p.svg << "<text x=\"" << Plot::W - 90 << "\" y=\"" << 20 + 14 * i << "\" fill=\"" << kPalette[i % 8] << "\">"
              << esc(name) << "</text>";
        ++i;
    }
    return p.close();
}

// Builds the page from the figures alone, so it can show nothing that the JSON file lacks. Each
// key read here must be one that figuresOf writes, since lookups go through const references,
// where a missing key is undefined.
std::string page(const Json& f) {
    std::ostringstream h;
    h << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vorsilt balance</title>"
         "<style>body{font-family:sans-serif;margin:24px;max-width:960px}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:2px 8px;text-align:right}th:first-child,td:first-child{text-align:left}"
         ".flag{color:#b00}</style></head><body>\n";
    h << "<h1>Vorsilt balance</h1>\n<p>" << f["runsEach"].get<long long>() << " runs a ship from seed "
      << f["seed"].get<long long>() << ", each run cut at " << num(f["maxSeconds"].get<double>()) << " simulated seconds. "
      << "The bot plays each ship's career from a fresh record; the figures are the simulator's run lines.</p>\n";
    const Json& ships = f["ships"];

    h << "<h2>Score, run time and diamonds per ship</h2>\n";
    h << boxes("score", ships, "score", "score") << "\n";
    h << boxes("time", ships, "timeLived", "run time (s)") << "\n";
    h << boxes("diamonds", ships, "diamondsCollected", "diamonds collected") << "\n";
    h << "<table><tr><th>ship</th><th>price</th><th>median score</th><th>median time</th><th>median diamonds</th>"
         "<th>runs at the time limit</th></tr>\n";
    for (const auto& [name, s] : ships.items())
        h << "<tr><td>" << esc(name) << "</td><td>" << s["price"].get<int>() << "</td><td>" << num(s["score"]["median"].get<double>())
          << "</td><td>" << num(s["timeLived"]["median"].get<double>()) << "</td><td>" << num(s["diamondsCollected"]["median"].get<double>())
          << "</td><td" << (s["timedOut"].get<int>() > 0 ? " class=\"flag\"" : "") << ">" << s["timedOut"].get<int>()
          << "</td></tr>\n";
    h << "</table>\n";

    h << "<h2>Survival</h2>\n<p>The share of runs still going after each second.</p>\n";
    std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> surv;
    for (const auto& [name, s] : ships.items()) {
        std::vector<std::pair<double, double>> pts;
        // survival stores each point as a pair of seconds and share, in that order.
        for (const Json& pt : s["survival"]) pts.emplace_back(pt[0].get<double>(), pt[1].get<double>());
        surv.emplace_back(name, pts);
    }
    h << lines("survival", surv, "seconds", "share alive") << "\n";

    h << "<h2>Causes of death</h2>\n<table><tr><th>ship</th><th>what ended the runs (count)</th></tr>\n";
    for (const auto& [name, s] : ships.items()) {
        h << "<tr><td>" << esc(name) << "</td><td style=\"text-align:left\">";
        bool first = true;
        for (const auto& [cause, n] : s["causesOfDeath"].items()) {
            h << (first ? "" : ", ") << esc(cause) << " " << n.get<int>();
            first = false;
        }
        h << "</td></tr>\n";
    }
    h << "</table>\n";

    h << "<h2>Income per run over a career</h2>\n<p>Diamonds each run added to the balance (collected and mission "
         "rewards), a mean over each ten runs.</p>\n";
    std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> income;
    for (const auto& [name, s] : ships.items()) {
        std::vector<std::pair<double, double>> pts;
        const Json& per = s["incomePerRun"];
        for (std::size_t i = 0; i < per.size(); i += 10) {
            double sum = 0;
            std::size_t n = 0;
            // The last group may hold fewer than ten runs, so n counts what was really added and
            // the mean is taken over that.
            for (std::size_t k = i; k < per.size() && k < i + 10; ++k, ++n) sum += per[k].get<double>();
            // The point sits at the last run of its group, counted from one: 25 runs give points
            // at 10, 20 and 25.
            pts.emplace_back(static_cast<double>(i + n), n ? sum / static_cast<double>(n) : 0);
        }
        income.emplace_back(name, pts);
    }
    h << lines("income", income, "run of the career", "diamonds a run") << "\n";

    h << "<h2>Runs needed to afford</h2>\n<p>Runs of each career until its income adds up to the price (blank: not "
         "within the runs played).</p>\n<table><tr><th>career</th>";
    // The column headings come from the first ship and fit every row, because figuresOf uses the
    // same price list and levels for each career. There is a first ship because balance queues at
    // least one career.
    const Json& firstShip = ships.begin().value();
    for (const auto& [name, runs] : firstShip["runsToAffordShip"].items()) h << "<th>" << esc(name) << "</th>";
    for (const Json& l : firstShip["runsToAffordUpgradeLevel"])
        h << "<th>upgrade L" << l["level"].get<int>() << " (one / all)</th>";
    h << "</tr>\n";
    for (const auto& [name, s] : ships.items()) {
        h << "<tr><td>" << esc(name) << "</td>";
        for (const auto& [other, runs] : s["runsToAffordShip"].items())
            h << "<td>" << (runs.is_null() ? std::string() : std::to_string(runs.get<int>())) << "</td>";
        for (const Json& l : s["runsToAffordUpgradeLevel"]) {
            // An upgrade cell holds two answers, so a price that was not reached shows as a dash
            // to keep them apart, as in "12 / -"; the ship columns leave the cell blank.
            auto cell = [](const Json& v) { return v.is_null() ? std::string("-") : std::to_string(v.get<int>()); };
            h << "<td>" << cell(l["runsOneKind"]) << " / " << cell(l["runsEveryKind"]) << "</td>";
        }
        h << "</tr>\n";
    }
    h << "</table>\n";

    const Json& levels = f["upgradeLevels"];
    // Guards the levels[0] lookup below, which takes the ship's name from the first entry; the
    // upgrade jobs all fly the same ship.
    if (!levels.empty()) {
        h << "<h2>Upgrade levels and run time</h2>\n<p>Every drop-odds upgrade at one level, " << esc(levels[0]["ship"].get<std::string>())
          << ": the median run time and score at each level.</p>\n";
        std::vector<std::pair<double, double>> time, score;
        for (const Json& l : levels) {
            time.emplace_back(l["level"].get<double>(), l["timeLived"]["median"].get<double>());
            score.emplace_back(l["level"].get<double>(), l["score"]["median"].get<double>());
        }
        h << lines("upgrade-time", {{"median run time (s)", time}}, "upgrade level", "seconds") << "\n";
        h << lines("upgrade-score", {{"median score", score}}, "upgrade level", "score") << "\n";
        h << "<table><tr><th>level</th><th>median time</th><th>p90 time</th><th>median score</th><th>runs at the time "
             "limit</th></tr>\n";
        for (const Json& l : levels)
            h << "<tr><td>" << l["level"].get<int>() << "</td><td>" << num(l["timeLived"]["median"].get<double>()) << "</td><td>"
              << num(l["timeLived"]["p90"].get<double>()) << "</td><td>" << num(l["score"]["median"].get<double>()) << "</td><td"
              << (l["timedOut"].get<int>() > 0 ? " class=\"flag\"" : "") << ">" << l["timedOut"].get<int>()
              << "</td></tr>\n";
        h << "</table>\n";
    }

    if (!f["stoppedWorkers"].empty()) {
        h << "<h2 class=\"flag\">Workers that stopped</h2>\n<p>Their figures are of the runs they finished.</p>\n"
             "<table class=\"flag\"><tr><th>job</th><th>runs finished</th><th>how it ended</th></tr>\n";
        for (const Json& w : f["stoppedWorkers"])
            h << "<tr><td>" << esc(w["job"].get<std::string>()) << "</td><td>" << w["runsFinished"].get<int>()
              << "</td><td>" << esc(w["why"].get<std::string>()) << "</td></tr>\n";
        h << "</table>\n";
    }
    // The heading is written even when the list is empty, so a reader can tell that no run was cut
    // from the section being absent.
    h << "<h2>Runs that hit the time limit</h2>\n";
    if (f["timeLimitRuns"].empty()) {
        h << "<p>None.</p>\n";
    } else {
        h << "<table class=\"flag\"><tr><th>job</th><th>run</th><th>score</th><th>seconds</th></tr>\n";
        for (const Json& r : f["timeLimitRuns"])
            h << "<tr><td>" << esc(r["job"].get<std::string>()) << "</td><td>" << r["run"].get<int>() << "</td><td>" << r["score"].get<long long>()
              << "</td><td>" << num(r["simSeconds"].get<double>()) << "</td></tr>\n";
        h << "</table>\n";
    }
    h << "</body></html>\n";
    return h.str();
}

bool writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace

// Checks the options before touching the disk, then prepares, runs and writes. The status is 2 for
// an unknown ship and 1 when preparing, starting workers or writing fails. It is also 1 when the
// report was written but some worker stopped early.
int balance(const Args& a) {
    // The option accepts 1 and up, so jobsWanted = 0 can stand for "not given" and means one
    // worker per core further down.
    long long runs = 200, seed = 1, jobsWanted = 0;
    double maxSeconds = 900;
    std::string error;
    if (!intOption(a, "--runs", 1, 100000, runs, error) ||
        !intOption(a, "--seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), seed,
                   error) ||
        !intOption(a, "--jobs", 1, 1024, jobsWanted, error) ||
        !numberOption(a, "--max-seconds", 0.001, 1e9, maxSeconds, error))
        return badUsage("balance", error);
    if (a.has("--ship") && a.has("--all-ships")) return badUsage("balance", "--ship and --all-ships: choose one");
    const std::string ship = a.get("--ship");
    if (a.has("--ship") && !PlayerShipManager::isShip(ship)) {
        std::fprintf(stderr, "vorsilt balance: --ship '%s' is not one of the seven ships\n", ship.c_str());
        return 2;
    }
    const std::string contentDir = a.get("--content", defaultContentDir());
    Prices prices;
    // Read before the output folder is made, so content that does not load leaves no empty folder
    // behind.
    if (!readPrices(contentDir, prices, error)) {
        std::fprintf(stderr, "vorsilt balance: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path out = a.get("--out", "balance");
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // create_directories returns false for a folder that already exists, so its return value is no
    // guide; the error code and the check for a directory decide instead.
    if (ec || !std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "vorsilt balance: cannot make the folder '%s'\n", out.string().c_str());
        return 1;
    }

    std::vector<std::string> ships;
    if (!ship.empty()) ships.push_back(ship);
    else
        for (const auto& [name, cost] : prices.ships) ships.push_back(name);
    // Every job gets the same seed, run count and time limit, so ships and levels are compared
    // under equal terms.
    const std::vector<std::string> common = {"--runs", std::to_string(runs), "--seed", std::to_string(seed),
                                             "--max-seconds", exact(maxSeconds), "--content", contentDir};
    std::vector<Job> jobs;
    // Queues one job. The output file names use the number of jobs queued so far, read before the
    // push, which makes them unique within the folder.
    auto add = [&](const std::string& s, int upgrades) {
        Job j;
        j.ship = s;
        j.upgrades = upgrades;
        j.label = upgrades < 0 ? s : s + " upgrades " + std::to_string(upgrades);
        j.args = {"sim", "--ship", s};
        // Left out for careers, so the worker keeps to a fresh record's upgrades.
        if (upgrades >= 0) j.args.insert(j.args.end(), {"--upgrades", std::to_string(upgrades)});
        j.args.insert(j.args.end(), common.begin(), common.end());
        const std::string stem = ".balance-job-" + std::to_string(jobs.size());
        j.outFile = (out / (stem + ".jsonl")).string();
        j.errFile = (out / (stem + ".err")).string();
        jobs.push_back(std::move(j));
    };
    // Careers are queued before the upgrade levels, and runAll works from the back, so the highest
    // level starts first.
    for (const std::string& s : ships) add(s, -1);
    // The upgrade levels' effect, with the first ship chosen (the free one by default).
    for (int level = 0; level <= ShopItemUpgrade::kMaxLevel; ++level) add(ships.front(), level);

    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed
    // for runAll to start anything.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int parallel = jobsWanted > 0 ? static_cast<int>(jobsWanted) : cores;
    if (!runAll(jobs, parallel, error)) {
        std::fprintf(stderr, "vorsilt balance: %s\n", error.c_str());
        return 1;
    }
    const Json figures = figuresOf(jobs, prices, runs, seed, maxSeconds);
    // The page is not attempted when the JSON file could not be written, as || stops at the first
    // failure.
    if (!writeFile(out / "balance.json", figures.dump(1) + "\n") || !writeFile(out / "balance.html", page(figures))) {
        std::fprintf(stderr, "vorsilt balance: could not write into '%s'\n", out.string().c_str());
        return 1;
    }
    // The two paths go to stdout and complaints go to stderr, so a script can read the paths on
    // their own.
    std::printf("%s\n%s\n", (out / "balance.html").string().c_str(), (out / "balance.json").string().c_str());
    for (const Json& w : figures["stoppedWorkers"])
        std::fprintf(stderr, "vorsilt balance: the worker for %s stopped after %d runs (%s); its figures are partial\n",
                     w["job"].get<std::string>().c_str(), w["runsFinished"].get<int>(), w["why"].get<std::string>().c_str());
    return figures["stoppedWorkers"].empty() ? 0 : 1;
}

}  // namespace vorsilt::cli
