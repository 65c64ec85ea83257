// The service under faults: killed with SIGKILL in a flood, its database stopped and
// started again under load, a sender too slow, more submissions than checkers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>

#include "server_fixture.h"

using namespace servertest;
using nlohmann::json;

namespace {

using ServerFaults = BackendTest;

httplib::Client clientOf(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5);
    c.set_read_timeout(60);
    return c;
}

}  // namespace

// Every answer 200 is a promise: after SIGKILL in the middle of a flood and a restart,
// each acknowledged run is on its board with its score, and the workers died with the server.
TEST_P(ServerFaults, SigkillMidFloodKeepsEveryAcknowledgedRun) {
    constexpr int kRuns = 24;
    std::vector<std::string> replays;
    for (int i = 0; i < kRuns; ++i) replays.push_back(replayBytes(100 + i, 3));
    std::vector<TestPlayer> players;
    std::mutex mutex;
    std::vector<std::pair<std::string, int64_t>> acked;  // player, score
    {
        ServerProcess server(database_, {"--workers", "2", "--address-rate", "0", "--run-rate", "0"});
        ASSERT_GT(server.port(), 0);
        auto c = clientOf(server.port());
        for (int i = 0; i < kRuns; ++i) players.push_back(newPlayer(c));
        std::atomic<int> next{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < 8; ++t)
            senders.emplace_back([&] {
                auto cc = clientOf(server.port());
                for (int i; (i = next++) < kRuns;) {
                    const Answer a = postRun(cc, players[i], replays[i]);
                    if (a.status == 200 && a.body["accepted"] == true) {
                        std::lock_guard lock(mutex);
                        acked.emplace_back(players[i].id, a.body["score"].get<int64_t>());
                    }
                }
            });
        // Killed once a few runs are in, with others in flight.
        for (int i = 0; i < 2000000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (acked.size() >= 6) break;
            }
            std::this_thread::yield();
        }
        server.kill9();
        for (auto& s : senders) s.join();
        EXPECT_TRUE(server.workersGone());
    }
    ASSERT_GE(acked.size(), 6u);
    ServerProcess again(database_, {"--workers", "1"});
    ASSERT_GT(again.port(), 0);
    auto c = clientOf(again.port());
    auto r = c.Get("/v1/boards/high-scores?limit=100");
    ASSERT_TRUE(r);
    std::map<std::string, int64_t> board;
    const json entries = json::parse(r->body)["entries"];
    for (const auto& e : entries) board[e["player"]] = e["score"];
    for (const auto& [player, score] : acked) {
        ASSERT_TRUE(board.count(player)) << "an acknowledged run was lost";
        EXPECT_EQ(board[player], score);
    }
}

// More submissions at once than the checkers and their queue hold: the rest are refused
// with 429 at once, every accepted one is on the board, and the server serves on.
TEST_P(ServerFaults, AFloodIsRefusedWith429AndLosesNothingAccepted) {
    auto o = testOptions(database_);
    o.workers = 1;
    o.verifyQueue = 1;
    o.runRate = 0;
    LocalServer server(o);
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();
    constexpr int kRuns = 12;
    std::vector<TestPlayer> players;
    for (int i = 0; i < kRuns; ++i) players.push_back(newPlayer(c));
    std::vector<Answer> answers(kRuns);
    std::vector<std::thread> senders;
    for (int i = 0; i < kRuns; ++i) replayBytes(200 + i, 4);
    for (int i = 0; i < kRuns; ++i)
        senders.emplace_back([&, i] {
            auto cc = server.client();
            answers[i] = postRun(cc, players[i], replayBytes(200 + i, 4));
        });
    for (auto& s : senders) s.join();
    int accepted = 0, refused = 0;
    for (int i = 0; i < kRuns; ++i) {
        if (answers[i].status == 200) {
            ++accepted;
            bool found = false;
            const json board = json::parse(c.Get("/v1/boards/high-scores?limit=100")->body);
            for (const auto& e : board["entries"])
                found = found || e["player"] == players[i].id;
            EXPECT_TRUE(found);
        } else {
            EXPECT_EQ(answers[i].status, 429) << answers[i].body.dump();
            EXPECT_EQ(answers[i].body["reason"], "too many");
            ++refused;
        }
    }
    EXPECT_GE(accepted, 2);
    EXPECT_EQ(accepted + refused, kRuns);
    // Refused runs are sent again later and taken then.
    for (int i = 0; i < kRuns; ++i)
        if (answers[i].status == 429) {
            EXPECT_EQ(postRun(c, players[i], replayBytes(200 + i, 4)).status, 200);
        }
}

TEST_P(ServerFaults, ASlowSenderIsCutOffAndOthersAreServed) {
    auto o = testOptions(database_);
    o.readTimeoutMs = 300;
    LocalServer server(o);
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();
    const TestPlayer p = newPlayer(c);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Half a request, then nothing: the server gives up on it rather than wait for ever.
    const std::string head = "POST /v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n";
    send(fd, head.data(), head.size(), 0);
    timeval limit{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[256];
    ssize_t got;
    while ((got = recv(fd, buf, sizeof buf, 0)) > 0) {
    }
    EXPECT_EQ(got, 0) << "the server held the connection open";
    close(fd);
    EXPECT_EQ(postRun(c, p, replayBytes(40, 3)).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerFaults, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

// PostgreSQL stopped under load: the server answers 503 meanwhile and never crashes; once
// it is back, the same server takes runs again.
TEST(ServerPostgres, StoppedAndStartedUnderLoadGives503ThenRecovers) {
    std::string skip;
    const std::string database = databaseFor(Backend::Postgres, "", skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    Postgres& pg = Postgres::get();
    auto o = testOptions(database);
    o.addressRate = 0;  // the load comes from one address
    LocalServer server(o);
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();
    std::vector<TestPlayer> players;
    for (int i = 0; i < 4; ++i) players.push_back(newPlayer(c));
    ASSERT_EQ(postRun(c, players[0], replayBytes(50, 3)).status, 200);

    std::atomic<bool> done{false};
    std::mutex mutex;
    std::set<int> seen;
    std::vector<std::thread> load;
    for (int t = 0; t < 4; ++t)
        load.emplace_back([&] {
            auto cc = server.client();
            while (!done) {
                auto r = cc.Get("/v1/boards/high-scores?limit=10");
                std::lock_guard lock(mutex);
                seen.insert(r ? r->status : 0);
            }
        });
    ASSERT_TRUE(pg.stop());
    int down = 0;
    for (int i = 0; i < 50 && down != 503; ++i) {
        auto r = c.Get("/v1/boards/high-scores");
        down = r ? r->status : 0;
    }
    EXPECT_EQ(down, 503);
    const Answer during = postRun(c, players[1], replayBytes(51, 3));
    EXPECT_EQ(during.status, 503);
    ASSERT_TRUE(pg.start());
    int up = 0;
    for (int i = 0; i < 2000 && up != 200; ++i) {
        auto r = c.Get("/v1/boards/high-scores");
        up = r ? r->status : 0;
    }
    EXPECT_EQ(up, 200);
    done = true;
    for (auto& t : load) t.join();
    for (int s : seen) EXPECT_TRUE(s == 200 || s == 503) << "answered " << s;
    // The run refused while the database was down is taken when sent again.
    EXPECT_EQ(postRun(c, players[1], replayBytes(51, 3)).status, 200);
    EXPECT_EQ(json::parse(c.Get("/v1/boards/high-scores")->body)["entries"].size(), 2u);
}

// Servers keep nothing of their own: two on one PostgreSQL database are one service. A
// player made on one signs in on the other, and the same run sent to both at once counts once.
TEST(ServerPostgres, TwoServersOnOneDatabaseAreOneService) {
    std::string skip;
    const std::string database = databaseFor(Backend::Postgres, "", skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    LocalServer a(testOptions(database)), b(testOptions(database));
    ASSERT_TRUE(a.error.empty() && b.error.empty()) << a.error << b.error;
    auto ca = a.client(), cb = b.client();
    const TestPlayer p = newPlayer(ca);
    const std::string& bytes = replayBytes(70, 4);
    Answer first, second;
    std::thread t([&] {
        auto c = a.client();
        first = postRun(c, p, bytes);
    });
    second = postRun(cb, p, bytes);
    t.join();
    EXPECT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(second.status, 200) << second.body.dump();
    EXPECT_EQ(first.body, second.body);
    for (auto* c : {&ca, &cb}) {
        const json board = json::parse(c->Get("/v1/boards/high-scores")->body);
        ASSERT_EQ(board["entries"].size(), 1u);
        EXPECT_EQ(board["entries"][0]["player"], p.id);
    }
    const json me = json::parse(cb.Get("/v1/players/me", p.auth())->body);
    EXPECT_EQ(me["id"], p.id);
}
