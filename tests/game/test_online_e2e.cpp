// The game as the online service's client, against a real `vorsilt serve` on 127.0.0.1:
// the simulator's finished run is queued in its record, sent, played again by the server,
// and ranked on everyone's board, where the game reads the player's own rank.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/server_fixture.h"

namespace {

TEST(OnlineEndToEnd, ASimulatedRunReachesARealServerAndIsRanked) {
    servertest::TempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    servertest::ServerProcess server(tmp.path + "/server.db", {"--workers", "2"}, tmp.path + "/serve.log");
    ASSERT_GT(server.port(), 0) << "the server did not start";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string log = tmp.path + "/sim.log";
    const int code = servertest::runProgram({VORSILT_BINARY, "sim", "--runs", "1", "--seed", "3", "--max-seconds", "120",
                                             "--record-dir", tmp.path + "/record", "--server", url},
                                            log);
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    ASSERT_EQ(code, 0) << all.str();
    // The last line is the online outcome.
    std::string line, last;
    std::istringstream lines(all.str());
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '{') last = line;
    const nlohmann::json j = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(j.is_object()) << all.str();
    EXPECT_EQ(j.value("server", ""), url);
    EXPECT_EQ(j.value("accepted", 0), 1) << last;
    EXPECT_EQ(j.value("queued", -1), 0) << last;
    EXPECT_TRUE(j["refused"].empty()) << last;
    ASSERT_TRUE(j.contains("rank")) << last;
    EXPECT_EQ(j["rank"], 1) << "the only player on a fresh server";

    // The player exists once: a second session signs in as the same player and sends
    // nothing again.
    const int again = servertest::runProgram({VORSILT_BINARY, "sim", "--runs", "1", "--seed", "4", "--max-seconds", "120",
                                              "--record-dir", tmp.path + "/record", "--server", url},
                                             log + ".2");
    std::ifstream in2(log + ".2");
    std::stringstream all2;
    all2 << in2.rdbuf();
    ASSERT_EQ(again, 0) << all2.str();
    std::istringstream lines2(all2.str());
    while (std::getline(lines2, line))
        if (!line.empty() && line[0] == '{') last = line;
    const nlohmann::json k = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(k.is_object()) << all2.str();
    EXPECT_EQ(k.value("player", ""), j.value("player", "x"));
    EXPECT_EQ(k.value("accepted", 0), 2) << last;
}

}  // namespace
