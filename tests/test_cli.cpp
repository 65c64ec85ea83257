// The command line, run as a separate process the way a player or CI would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& args) {
    Result r;
    std::string cmd = std::string(VORSILT_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(Cli, ShippedContentIsClean) {
    Result r = run("check-content");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Cli, CheckContentNamesFilePathAndFieldOfAnUnknownSetting) {
    Result r = run(std::string("check-content ") + VORSILT_TEST_DATA + "/bad_field/scene.json");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("bad_field/scene.json: /objects/0/components/0/sortingOrdr: unknown field 'sortingOrdr'"),
              std::string::npos)
        << r.out;
}

TEST(Cli, ListsRegisteredTypesAndAnswersVersionAndHelp) {
    Result types = run("check-content --list-types");
    EXPECT_EQ(types.status, 0);
    EXPECT_NE(types.out.find("SpriteRenderer\n"), std::string::npos) << types.out;
    EXPECT_EQ(run("--version").status, 0);
    Result help = run("--help");
    EXPECT_NE(help.out.find("check-content"), std::string::npos);
    EXPECT_EQ(run("frobnicate").status, 2);
}

TEST(Cli, SimPlaysWholeRunsThroughTheMenuAndRecordsEachOnce) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "vorsilt-sim-record";
    fs::remove_all(dir);
    Result sim = run("sim --runs 3 --seed 7 --max-seconds 600 --record-dir " + dir.string());
    ASSERT_EQ(sim.status, 0) << sim.out;
    int lines = 0;
    size_t at = 0;
    while ((at = sim.out.find("\"gameOverCalls\":1,\"endPanel\":\"End\"", at)) != std::string::npos) {
        ++lines;
        ++at;
    }
    EXPECT_EQ(lines, 3) << sim.out;
    Result rec = run("record show --record-dir " + dir.string());
    ASSERT_EQ(rec.status, 0) << rec.out;
    for (const char* key : {"gamesfinished", "timesplayed", "gamesStarted"})
        EXPECT_NE(rec.out.find(std::string("\"key\": \"") + key + "\",\n    \"type\": \"int\",\n    \"value\": 3"),
                  std::string::npos)
            << key << "\n" << rec.out;
    fs::remove_all(dir);
}

TEST(Cli, BadCommandLinesPrintTheUsageAndExit2) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"sim --runz 5", "unknown option '--runz'"},
        {"sim 5", "unexpected argument '5'"},
        {"sim --runs abc", "--runs takes a whole number"},
        {"sim --runs -1", "--runs takes a whole number"},
        {"sim --runs 0", "--runs takes a whole number"},
        {"sim --runs ' 3'", "--runs takes a whole number"},
        {"sim --runs 99999999999999999999", "--runs takes a whole number"},
        {"sim --max-seconds nan", "--max-seconds takes a number"},
        {"sim --max-seconds inf", "--max-seconds takes a number"},
        {"sim --max-seconds=-1", "--max-seconds takes a number"},
        {"sim --max-seconds 1e400", "--max-seconds takes a number"},
        {"sim --seed 1.5", "--seed takes a whole number"},
        {"sim --runs 1 --runs 2", "given twice"},
        {"sim --json=1", "takes no value"},
        {"sim --runs", "needs a value"},
        {"check-content a b", "unexpected argument 'b'"},
        {"record show extra", "unexpected argument 'extra'"},
        {"record --record-dir", "needs a value"},
        {"check-content --list-typos", "unknown option"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("usage: vorsilt "), std::string::npos) << c.args << "\n" << r.out;
    }
    // The value form with '=' reads the same as the separate word.
    Result ok = run("sim --runs=1 --max-seconds=2 --bot=still");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("\"run\":0"), std::string::npos) << ok.out;
}
