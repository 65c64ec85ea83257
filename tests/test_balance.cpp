// `vorsilt balance` as whoever tunes the game runs it: the same seed gives the same page
// and figures, the figures are the simulator's own, and the page is one a browser draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/json_output.h"
#include "support/process.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using Result = testsupport::Exit;
Result run(const std::string& args) { return testsupport::game(args); }

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A failed exit is only noted, so a caller that needs a certain number of lines must check the
// count itself.
std::vector<Json> simLines(const std::string& args) {
    const Result r = run("sim " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    return testsupport::jsonLines(r.out);
}

// Takes a copy because it sorts. Three values give the middle one, v[1]; for {2, 4, 6, 10} it is
// (4 + 6) / 2 = 5. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The process id keeps test processes running side by side apart. Two Dirs in one process would
// share the path, so a test holds one at a time.
struct Dir {
    fs::path path = fs::temp_directory_path() / ("vorsilt-balance-" + std::to_string(::getpid()));
    Dir() { fs::remove_all(path); }
    ~Dir() { fs::remove_all(path); }
};

const std::string kArgs = "--runs 3 --seed 5 --ship Beta --jobs 2 --max-seconds 300";

}  // namespace

// Two runs of the same command are compared byte for byte, then the figures are worked out again
// from separate sim commands.
TEST(Balance, OneSeedGivesTheSameFiguresAndPageAndTheyAreTheSimulatorsOwn) {
    Dir d;
    const Result a = run("balance " + kArgs + " --out " + (d.path / "a").string());
    ASSERT_EQ(a.status, 0) << a.out;
    const Result b = run("balance " + kArgs + " --out " + (d.path / "b").string());
    ASSERT_EQ(b.status, 0) << b.out;
    // slurp gives an empty string for a file it cannot open, so two absent files would compare
    // equal without the first check.
    for (const char* file : {"balance.json", "balance.html"}) {
        EXPECT_FALSE(slurp(d.path / "a" / file).empty()) << file;
        EXPECT_EQ(slurp(d.path / "a" / file), slurp(d.path / "b" / file)) << file << " differs between two runs";
    }
    for (const auto& e : fs::directory_iterator(d.path / "a"))
        EXPECT_TRUE(e.path().filename() == "balance.json" || e.path().filename() == "balance.html")
            << "left behind: " << e.path();

    const Json f = Json::parse(slurp(d.path / "a" / "balance.json"));
    // The career is `sim`'s, run for run.
    const std::vector<Json> career = simLines("--runs 3 --seed 5 --ship Beta --max-seconds 300");
    // The medians and the income loop below rest on there being three runs.
    ASSERT_EQ(career.size(), 3u);
    const Json& beta = f["ships"]["Beta"];
    std::vector<double> scores, times;
    for (const Json& r : career) {
        scores.push_back(r["score"].get<double>());
        times.push_back(r["timeLived"].get<double>());
    }
    EXPECT_EQ(beta["runs"].get<int>(), 3);
    EXPECT_DOUBLE_EQ(beta["score"]["median"].get<double>(), median(scores));
    EXPECT_DOUBLE_EQ(beta["score"]["max"].get<double>(), *std::max_element(scores.begin(), scores.end()));
    EXPECT_DOUBLE_EQ(beta["timeLived"]["min"].get<double>(), *std::min_element(times.begin(), times.end()));
    // currency is the balance after a run, so income is its step: balances of 100, 250 and 450
    // give 100, 150 and 200.
    double before = 0;
    for (std::size_t i = 0; i < career.size(); ++i) {
        const double now = career[i]["currency"].get<double>();
        EXPECT_DOUBLE_EQ(beta["incomePerRun"][i].get<double>(), now - before) << "run " << i;
        before = now;
    }
    EXPECT_EQ(beta["price"].get<int>(), 500) << "the workshop's own price";

    // Every level's runs are `sim --upgrades L`'s.
    ASSERT_EQ(f["upgradeLevels"].size(), 6u);
    // The lowest and highest of the six levels; the level is both the array index and the
    // --upgrades value.
    for (int level : {0, 5}) {
        const std::vector<Json> runs =
            simLines("--runs 3 --seed 5 --ship Beta --max-seconds 300 --upgrades " + std::to_string(level));
        std::vector<double> t;
        for (const Json& r : runs) t.push_back(r["timeLived"].get<double>());
        EXPECT_DOUBLE_EQ(f["upgradeLevels"][level]["timeLived"]["median"].get<double>(), median(t)) << "level " << level;
    }
}

TEST(Balance, FlagsRunsThatHitTheTimeLimit) {
    Dir d;
    const Result r = run("balance --runs 2 --seed 5 --ship Alpha --jobs 2 --max-seconds 20 --out " + d.path.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const Json f = Json::parse(slurp(d.path / "balance.json"));
    EXPECT_EQ(f["ships"]["Alpha"]["timedOut"].get<int>(), 2) << "no run lives 20 s shorter than that";
    // Two runs of the ship's own career and two at each of six upgrade levels: 2 + 12 = 14.
    EXPECT_EQ(f["timeLimitRuns"].size(), 2u + 6u * 2u);
    EXPECT_NE(slurp(d.path / "balance.html").find("class=\"flag\""), std::string::npos);
}

// Each is refused with 2, the status of a wrong command line: a ship it does not take, two options
// that exclude each other, a count of zero.
TEST(Balance, RefusesWhatItCannotDo) {
    EXPECT_EQ(run("balance --ship Gamma").status, 2);
    EXPECT_EQ(run("balance --ship Alpha --all-ships").status, 2);
    EXPECT_EQ(run("balance --runs 0").status, 2);
}

// The page is drawn by a browser as it is: no network, every plot an SVG it parses.
TEST(Balance, ChromiumDrawsThePage) {
    const char* browser = nullptr;
    // With both installed the second path wins, as the loop does not stop.
    for (const char* b : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(b)) browser = b;
    if (!browser) GTEST_SKIP() << "no chromium on this machine";
    Dir d;
    const Result made = run("balance --runs 2 --seed 5 --ship Alpha --jobs 2 --max-seconds 300 --out " + d.path.string());
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string page = "file://" + (d.path / "balance.html").string();
    // The profile sits inside d, so it goes away with it and the user's own is left alone.
    // Chromium will not start as root without --no-sandbox.
    const std::string flags = " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
                              (d.path / "profile").string();
    constexpr std::chrono::seconds kBrowser{120};
    const Result dom = testsupport::shell(browser + flags + " --dump-dom " + page, kBrowser);
    ASSERT_EQ(dom.status, 0) << dom.out;
    int svgs = 0;
    // Closing tags have a slash after the bracket and do not match, so each svg counts once.
    for (std::size_t at = dom.out.find("<svg"); at != std::string::npos; at = dom.out.find("<svg", at + 1)) ++svgs;
    EXPECT_GE(svgs, 6) << "score, time, diamonds, survival, income, upgrades";
    // A browser puts a parsererror element where XML did not parse.
    EXPECT_EQ(dom.out.find("parsererror"), std::string::npos);
    for (const char* fetch : {"src=", "href=", "url("})
        EXPECT_EQ(dom.out.find(fetch), std::string::npos) << "the page asks for nothing from the network: " << fetch;
    const fs::path shot = d.path / "page.png";
    const Result pic =
        testsupport::shell(browser + flags + " --window-size=1000,2000 --screenshot=" + shot.string() + " " + page, kBrowser);
    ASSERT_EQ(pic.status, 0) << pic.out;
    ASSERT_TRUE(fs::exists(shot));
    // An empty page compresses to a small PNG, so the size is a cheap sign that something was
    // drawn.
    EXPECT_GT(fs::file_size(shot), 20000u) << "a page of plots, not a blank one";
}
