// The service through HTTP, on SQLite and on a real PostgreSQL: the wire shapes, runs
// checked by playing them again, boards, hostile requests, moving progress.
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/replay.h"
#include "server/crypto.h"
#include "server/storage.h"
#include "server/verifier.h"
#include "server_fixture.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Starts a server in this process for each test, on a fresh database of the backend under test.
// The helpers talk to it over HTTP only, so a test sees what a client would see.
class ServerApi : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only. Without this check a
        // missing backend would go on to start a server on a database that was never made.
        if (IsSkipped()) return;
        auto o = testOptions(database_);
        tune(o);
        server_ = std::make_unique<LocalServer>(o);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use server_
        // without checking it again.
        ASSERT_TRUE(server_->error.empty()) << server_->error;
    }
    // Hook for a derived fixture to change the options. SetUp calls it after testOptions and
    // before the server is built, so a change made here is in force from the first request. It
    // does nothing by default.
    virtual void tune(vorsilt::server::ServerOptions&) {}
    httplib::Client client() { return server_->client(); }
    // Gets a path and parses the answer without throwing. No answer gives status 0 and a null
    // value; a body that is not JSON gives a discarded value, so a later comparison fails instead
    // of the parser throwing.
    json get(const std::string& path, const httplib::Headers& h = {}, int* status = nullptr) {
        auto c = client();
        auto r = c.Get(path.c_str(), h);
        if (status) *status = r ? r->status : 0;
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    // The board's entry of `player`, or null.
    json entryOf(const std::string& board, const std::string& player) {
        // Asks for 100 entries, the largest page used here (101 is among the refused limits
        // below). A player ranked lower would look absent, which the few players of a test's own
        // database cannot cause.
        const json b = get("/v1/boards/" + board + "?limit=100");
        for (const auto& e : b["entries"])
            if (e["player"] == player) return e;
        // Becomes a JSON null, which callers test with is_null().
        return nullptr;
    }
    // Being a member of the derived class, it is destroyed before the base's dir_, so the server
    // object is gone before the folder holding the SQLite file is removed.
    std::unique_ptr<LocalServer> server_;
};

// A replay changed as a forger would, its checksum made right again so only the change
// is under test.
std::string forged(const std::string& bytes, const std::function<void(engine::Replay&)>& edit) {
    engine::Replay r;
    std::string error;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string cannot do.
    EXPECT_TRUE(engine::decodeReplay(bytes, r, error)) << error;
    edit(r);
    return engine::encodeReplay(r);
}

}  // namespace


TEST_P(ServerApi, PlayersSignInNameThemselvesAndConnectTheService) {
    auto c = client();
    auto made = c.Post("/v1/players", "{}", "application/json");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 201);
    const json j = json::parse(made->body);
    // Checked before the conversions below, which would throw on a missing or non-string field.
    ASSERT_TRUE(j["id"].is_string() && j["secret"].is_string());
    const std::string secret = j["secret"];
    EXPECT_EQ(secret.size(), 64u);  // 256 bits
    TestPlayer p{j["id"], secret};

    const json me = get("/v1/players/me", p.auth());
    EXPECT_EQ(me["id"], p.id);
    // A new player already holds one achievement. Later tests count from this one: a size of 1
    // means that nothing was unlocked.
    ASSERT_EQ(me["achievements"].size(), 1u);
    EXPECT_EQ(me["achievements"][0]["name"], "Connect Play Services");

    // The cases probe length and characters, not SQL words: the DROP TABLE name of 15 characters
    // is accepted, while those of 17 and 31 are refused, as is the empty one. The last two are a
    // right-to-left override and a byte pair that is not UTF-8. Order matters: the last accepted
    // name must still be the stored one after the refusals that follow it.
    const struct {
        std::string name;
        int status;
    } names[] = {{"Ada", 200}, {"Zoë ☆", 200}, {"Robert'); DROP TABLE players;--", 400},
                 {"'; DROP TABLE x", 200}, {"", 400}, {"seventeen chars!!", 400}, {"a\u202eb", 400},
                 {"\xc3\x28", 400}};
    for (const auto& n : names) {
        // Spelled out by hand: a JSON library would mend the broken UTF-8 before it is sent.
        auto r = c.Put("/v1/players/me", p.auth(), "{\"name\": \"" + n.name + "\"}", "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, n.status) << n.name;
    }
    auto r = c.Put("/v1/players/me", p.auth(), "not json", "application/json");
    EXPECT_EQ(r->status, 400);
    // The SQL-like name is stored as it was typed, and every table is still there.
    EXPECT_EQ(get("/v1/players/me", p.auth())["name"], "'; DROP TABLE x");
    // A player gets on a board only with an accepted run, so one is posted to see the name come
    // back through the board as well.
    ASSERT_EQ(postRun(c, p, replayBytes(21, 3)).status, 200);
    EXPECT_EQ(entryOf("high-scores", p.id)["name"], "'; DROP TABLE x");
}

TEST_P(ServerApi, BadTokensAreRefused) {
    auto c = client();
    const TestPlayer p = newPlayer(c);
    const std::string unknown = vorsilt::server::newSecret();
    // Each entry breaks one thing: no header, no token, 63 characters instead of 64, a well-formed
    // secret nobody holds, the wrong scheme, trailing SQL. The lower-case scheme is refused too,
    // so the word Bearer is matched exactly.
    const httplib::Headers bad[] = {
        {},
        {{"Authorization", "Bearer"}},
        {{"Authorization", "Bearer " + p.secret.substr(1)}},
        {{"Authorization", "Bearer " + unknown}},
        {{"Authorization", "Bearer " + p.id}},  // the public id is no secret
        {{"Authorization", "Basic " + p.secret}},
        {{"Authorization", "Bearer " + p.secret + "' OR '1'='1"}},
        {{"Authorization", "bearer " + p.secret}},
    };
    // Each header is tried on three routes: reading the player, posting a run, and a board read
    // from the player's own place. The replay is a real one, so only the token can be the cause of
    // the refusal.
    for (const auto& h : bad) {
        int status = 0;
        get("/v1/players/me", h, &status);
        EXPECT_EQ(status, 401);
        auto r = c.Post("/v1/runs", h, replayBytes(22, 3), "application/octet-stream");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401);
        // Boards can be read without a token, as other tests do; it is from=me that needs to know
        // the player.
        int board = 0;
        get("/v1/boards/high-scores?from=me", h, &board);
        EXPECT_EQ(board, 401);
    }
    // After 24 refused requests (8 headers on 3 routes) the right token still works, so refusals
    // do not lock the player out.
    int status = 0;
    get("/v1/players/me", p.auth(), &status);
    EXPECT_EQ(status, 200);
}

TEST_P(ServerApi, ARunIsCheckedOnceAndCountedOnceFromItsReplay) {
    auto c = client();
    const TestPlayer p = newPlayer(c);
    const std::string& bytes = replayBytes(23, 6);
    // The test plays the replay itself through the same verifier and takes the expected score from
    // that, so no figure has to be updated here when the game's balance changes.
    const auto checked = vorsilt::server::checkReplay(bytes, std::string(VORSILT_SOURCE_DIR) + "/content");
    ASSERT_TRUE(checked.reproduced()) << checked.detail;
    const Answer first = postRun(c, p, bytes);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["accepted"], true);
    EXPECT_EQ(first.body["score"], checked.score);
    // The test clock stands on Sunday 2027-01-03. ISO weeks belong to the year of their Thursday,
    // here 2026-12-31, so the week is 2026-W53 and not one of 2027.
    EXPECT_EQ(first.body["boards"], json::array({"high-scores", "high-scores-2026-W53"}));
    // Sent again (a retry after a lost answer): the same answer, checked no second time.
    const Answer again = postRun(c, p, bytes);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    auto metrics = c.Get("/metrics");
    ASSERT_TRUE(metrics);
    // The counter stands at 1 after two posts, which shows that the second answer came without
    // playing the run again. The newline in the search text keeps a 10 or 12 from matching.
    EXPECT_NE(metrics->body.find("vorsilt_verifications_total{verdict=\"reproduced\"} 1\n"), std::string::npos)
        << metrics->body;
    EXPECT_NE(metrics->body.find("vorsilt_verify_queue_length 0\n"), std::string::npos);
    for (const char* board : {"high-scores", "high-scores-2026-W53"}) {
        const json b = get(std::string("/v1/boards/") + board);
        EXPECT_EQ(b["board"], board);
        ASSERT_EQ(b["entries"].size(), 1u) << board;
        const json& e = b["entries"][0];
        EXPECT_EQ(e["rank"], 1);
        EXPECT_EQ(e["player"], p.id);
        EXPECT_EQ(e["score"], checked.score);
        EXPECT_EQ(e["date"], "2027-01-03");
        // A board entry names its replay by the SHA-256 of the posted bytes, and the same hex
        // string is the path under /v1/replays/ used below.
        EXPECT_EQ(e["replay"], vorsilt::server::sha256Hex(bytes));
    }
    // Anyone may fetch an entry's replay and watch it.
    auto replay = c.Get(("/v1/replays/" + vorsilt::server::sha256Hex(bytes)).c_str());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
    EXPECT_EQ(replay->body, bytes);
    // The first path has the shape of a hash but matches no replay; the second hides its slashes
    // and dots from a plain path check by percent-encoding. Both end as 404.
    EXPECT_EQ(c.Get(("/v1/replays/" + std::string(64, 'a')).c_str())->status, 404);
    EXPECT_EQ(c.Get("/v1/replays/..%2f..%2fetc%2fpasswd")->status, 404);
}

TEST_P(ServerApi, ForgedReplaysAreRefusedWithTheirReason) {
    auto c = client();
    const TestPlayer owner = newPlayer(c), thief = newPlayer(c);
    const std::string& honest = replayBytes(24, 6);
    // The owner's run has to be accepted first: the last two cases depend on the server already
    // knowing it as someone else's.
    ASSERT_EQ(postRun(c, owner, honest).status, 200);
    // Each case spoils one thing in a replay and names the exact reason expected. For the length
    // case, 41 * 60 * 60 = 147600 steps of 1/60 s make 2460 s, or 41 minutes, added to a 6 second
    // run.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"figures edited", forged(replayBytes(25, 6), [](engine::Replay& r) {
             // Only the claimed result changes; the inputs stay honest, so playing them again
             // arrives at the old score and the two disagree.
             for (auto& f : r.outcome)
                 if (f.name == "score") f.value += 5000;
         }), "did not reproduce"},
        {"inputs edited", forged(replayBytes(25, 6), [](engine::Replay& r) {
             // Without any report the loop would change nothing, and the replay would be an honest
             // one. The assertion leaves only this lambda, but it still fails the test.
             ASSERT_FALSE(r.reports.empty());
             for (auto& rep : r.reports) rep.event.position.x += 3;
         }), "did not reproduce"},
        {"another version", forged(replayBytes(25, 6), [](engine::Replay& r) { r.gameVersion = "99.0.0"; }),
         "other version"},
        {"other content", forged(replayBytes(25, 6), [](engine::Replay& r) { r.contentHash ^= 1; }),
         "other version"},
        {"an ordinary run claimed as the challenge",
         forged(replayBytes(25, 6), [](engine::Replay& r) { r.daily = "2027-01-03"; }), "did not reproduce"},
        {"too long", forged(replayBytes(25, 6), [](engine::Replay& r) { r.steps.push_back({41 * 60 * 60, 1.0 / 60}); }),
         "too long"},
        {"damaged", [] {
             std::string b = replayBytes(25, 6);
             // Flips bits of the middle byte and, unlike forged(), leaves the checksum as it was,
             // so the damage itself is what gets noticed.
             b[b.size() / 2] ^= 0x5a;
             return b;
         }(), "damaged"},
        {"truncated", replayBytes(25, 6).substr(0, replayBytes(25, 6).size() / 2), "damaged"},
        {"not a replay", std::string("GIF89a and so on"), "damaged"},
        {"another player's replay", honest, "another player's run"},
        // The same run with a record key it never reads: other bytes, the same run.
        {"another player's run re-encoded", forged(honest, [](engine::Replay& r) {
             // The file's SHA-256 is now a different one, so comparing hashes of the bytes alone
             // would not find this copy.
             r.record.push_back({"unused.key", {}});
         }), "another player's run"},
    };
    for (const auto& k : cases) {
        const Answer a = postRun(c, thief, k.bytes);
        EXPECT_EQ(a.status, 422) << k.what << ": " << a.body.dump();
        EXPECT_EQ(a.body["accepted"], false) << k.what;
        EXPECT_EQ(a.body["reason"], k.reason) << k.what << ": " << a.body.dump();
    }
    // All the thief's posts were refused, so no board entry may exist, not even one with a
    // corrected score.
    EXPECT_TRUE(entryOf("high-scores", thief.id).is_null());
    const json me = get("/v1/players/me", thief.auth());
    EXPECT_EQ(me["achievements"].size(), 1u);  // a forged 5000 unlocked nothing
}

TEST_P(ServerApi, OversizedTruncatedAndMistypedBodiesAreRefused) {
    auto c = client();
    const TestPlayer p = newPlayer(c);
    // Refused from its Content-Length, before the body is read: the answer is 413, or, when
    // the server closed while the client was still sending, no answer at all.
    auto big = c.Post("/v1/runs", p.auth(), std::string(600 * 1024, 'x'), "application/octet-stream");
    if (big) {
        EXPECT_EQ(big->status, 413);
    }
    // The replay and the token are good, so the content type is the only thing left to refuse.
    auto typed = c.Post("/v1/runs", p.auth(), replayBytes(26, 3), "application/json");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->status, 415);
    // A body shorter than its Content-Length, then the connection closes.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server_->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string& bytes = replayBytes(26, 3);
    const std::string head = "POST /v1/runs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.secret +
                             "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(bytes.size()) + "\r\n\r\n" + bytes.substr(0, bytes.size() / 2);
    ASSERT_EQ(send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // Closes only the sending side: the server sees the end of the input instead of waiting for
    // the missing half, while its answer can still be read.
    shutdown(fd, SHUT_WR);
    char buf[512];
    // Reads until the server closes or the connection fails, so the server is done with the half
    // request before the board is looked at.
    while (recv(fd, buf, sizeof buf, 0) > 0) {
    }
    close(fd);
    EXPECT_TRUE(entryOf("high-scores", p.id).is_null());
    // The server is none the worse.
    EXPECT_EQ(postRun(c, p, bytes).status, 200);
}

TEST_P(ServerApi, ScoreOver1000IsUnlockedByTheReplayedScore) {
    auto c = client();
    const TestPlayer p = newPlayer(c);
    // The first of the bot's runs that ends over 1000 (seed 3 today; which one moves with the
    // game's balance). The runs below 1000 before it unlock nothing.
    Answer a;
    // Each run is posted by the same player, and a score of exactly 1000 does not end the search.
    // If no seed up to 39 gets there, the assertion after the loop fails the test.
    for (uint64_t seed = 3; seed < 40; ++seed) {
        a = postRun(c, p, replayBytes(seed, 300));
        ASSERT_EQ(a.status, 200) << a.body.dump();
        if (a.body["score"].get<int64_t>() > 1000) break;
    }
    ASSERT_GT(a.body["score"].get<int64_t>(), 1000);
    std::vector<std::string> names;
    const json me = get("/v1/players/me", p.auth());
    for (const auto& e : me["achievements"]) names.push_back(e["name"]);
    // The exact list, not just a search in it, shows that the runs posted on the way added nothing
    // and that the new achievement appears once.
    EXPECT_EQ(names, (std::vector<std::string>{"Connect Play Services", "Score over 1000 Points"}));
}

TEST_P(ServerApi, WeeklyAndDailyBoardsTakeTheirOwnRuns) {
    auto c = client();
    const TestPlayer daily = newPlayer(c), plain = newPlayer(c), late = newPlayer(c);
    // The date makes this a run of that day's challenge, and the test clock stands on the same
    // day, so it earns a third board besides the two an ordinary run gets.
    const Answer d = postRun(c, daily, replayBytes(1, 4, "2027-01-03"));
    ASSERT_EQ(d.status, 200) << d.body.dump();
    EXPECT_EQ(d.body["boards"], json::array({"high-scores", "high-scores-2026-W53", "daily-2027-01-03"}));
    ASSERT_EQ(postRun(c, plain, replayBytes(27, 4)).status, 200);
    // A challenge of two days ago counts for all time, not on its day's board any more.
    const Answer old = postRun(c, late, replayBytes(1, 4, "2027-01-01"));
    ASSERT_EQ(old.status, 200) << old.body.dump();
    // Just the all-time and weekly boards. The weekly one goes by the day the run is posted, not
    // by the date of its challenge.
    EXPECT_EQ(old.body["boards"].size(), 2u);

    const json board = get("/v1/boards/daily-2027-01-03");
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["player"], daily.id);
    EXPECT_EQ(get("/v1/boards/high-scores")["entries"].size(), 3u);
    EXPECT_TRUE(get("/v1/boards/daily-2027-01-01")["entries"].empty());
    // A week later the week's board is a new one.
    testClock() = kTestNoon + 7LL * 86400000;
    const TestPlayer next = newPlayer(c);
    const Answer n = postRun(c, next, replayBytes(28, 4));
    // The clock now stands on Sunday 2027-01-10. The week began on Monday 2027-01-04, the first
    // ISO week of 2027. The clock is shared by the whole process; the next test's SetUp sets it
    // back.
    EXPECT_EQ(n.body["boards"], json::array({"high-scores", "high-scores-2027-W01"}));
    EXPECT_EQ(get("/v1/boards/high-scores-2027-W01")["entries"].size(), 1u);
    // The old week's board keeps its three runs and does not take the new one.
    EXPECT_EQ(get("/v1/boards/high-scores-2026-W53")["entries"].size(), 3u);

    int status = 0;
    // Limits just outside 1 to 100, a limit that is no number, an unknown direction, an unknown
    // board and a date that does not exist. Either 400 or 404 will do.
    for (const char* bad : {"/v1/boards/nope", "/v1/boards/high-scores?limit=0", "/v1/boards/high-scores?limit=101",
                            "/v1/boards/high-scores?limit=x", "/v1/boards/high-scores?from=sideways",
                            "/v1/boards/daily-2027-02-30"}) {
        get(bad, {}, &status);
        EXPECT_TRUE(status == 400 || status == 404) << bad << " " << status;
    }
}

TEST_P(ServerApi, AroundMeGivesTheExactRank) {
    auto c = client();
    std::vector<std::pair<TestPlayer, int64_t>> players;
    // Every player needs a seed of their own, since a run already posted by another player is
    // refused.
    for (uint64_t seed = 30; seed < 36; ++seed) {
        TestPlayer p = newPlayer(c);
        const Answer a = postRun(c, p, replayBytes(seed, 8));
        ASSERT_EQ(a.status, 200) << a.body.dump();
        players.emplace_back(p, a.body["score"].get<int64_t>());
    }
    for (const auto& [p, score] : players) {
        // The expected rank is the number of strictly higher scores plus one, so equal scores
        // share a rank: 90, 70, 70, 50 would rank 1, 2, 2, 4.
        int64_t above = 0;
        for (const auto& [q, s] : players) above += s > score;
        // Three entries for six players: the lowest ones cannot all be on a page that starts at
        // the top, so the page has to move with the player.
        const json b = get("/v1/boards/high-scores?from=me&limit=3", p.auth());
        ASSERT_FALSE(b["entries"].empty());
        bool found = false;
        for (const auto& e : b["entries"]) {
            if (e["player"] != p.id) continue;
            found = true;
            EXPECT_EQ(e["rank"], above + 1);
            EXPECT_EQ(e["score"], score);
        }
        // Without this, a page that leaves the player out would pass, as the loop would then check
        // nothing.
        EXPECT_TRUE(found);
    }
    // Someone with no run sees the top.
    const TestPlayer none = newPlayer(c);
    EXPECT_EQ(get("/v1/boards/high-scores?from=me&limit=3", none.auth())["entries"][0]["rank"], 1);
}

TEST_P(ServerApi, ProgressMovesOnceByCodeAndGuessesAreHeldBack) {
    auto c = client();
    const TestPlayer p = newPlayer(c);
    const json record = json::array({json::array({"shipskin", 3, "Beta"}), json::array({"diamonds", 1, 40})});
    auto made = c.Post("/v1/transfer", p.auth(), json{{"record", record}}.dump(), "application/json");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 201) << made->body;
    const std::string code = json::parse(made->body)["code"];
    // A code is handed out in its normal form already, so normalising it again changes nothing.
    EXPECT_EQ(vorsilt::server::normalCode(code), code);
    // Unauthenticated or oversized records are refused.
    EXPECT_EQ(c.Post("/v1/transfer", json{{"record", record}}.dump(), "application/json")->status, 401);
    EXPECT_EQ(c.Post("/v1/transfer", p.auth(), "{\"record\":\"" + std::string(300 * 1024, 'x') + "\"}",
                     "application/json")->status, 413);

    auto redeem = [&](const std::string& typed) {
        auto r = c.Post("/v1/transfer/redeem", json{{"code", typed}}.dump(), "application/json");
        return r ? r->status : 0;
    };
    // Typed as a person might, in lower case and with a hyphen after the fourth character. The
    // server has to bring it back to the normal form to find it.
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    auto r = c.Post("/v1/transfer/redeem", json{{"code", lower.substr(0, 4) + "-" + lower.substr(4)}}.dump(),
                    "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(json::parse(r->body)["record"], record);
    // The code was used up under its other spelling, so the original spelling must fail as well.
    EXPECT_EQ(redeem(code), 404);  // once only

    // A code expires after a day.
    made = c.Post("/v1/transfer", p.auth(), json{{"record", record}}.dump(), "application/json");
    const std::string second = json::parse(made->body)["code"];
    // One millisecond past 24 hours. The third code is made after this jump, so it is still fresh
    // when it is refused below.
    testClock() += 24LL * 3600 * 1000 + 1;
    EXPECT_EQ(redeem(second), 404);

    // Guessing in bulk: after a handful of tries an address is refused, even a right code.
    made = c.Post("/v1/transfer", p.auth(), json{{"record", record}}.dump(), "application/json");
    const std::string third = json::parse(made->body)["code"];
    int refused = 0, unknown = 0;
    for (int i = 0; i < 40; ++i) {
        const int s = redeem(vorsilt::server::newCode());
        refused += s == 429;
        unknown += s == 404;
    }
    // The bounds leave the exact limit open: of 40 guesses, at least 26 must be held back and at
    // most 10 may get as far as being looked up.
    EXPECT_GT(refused, 25);
    EXPECT_LE(unknown, 10);
    // This code is valid and unused, so a 429 shows that the limit is applied before the code is
    // looked up; otherwise a guesser could still hit a right one.
    EXPECT_EQ(redeem(third), 429);
    EXPECT_EQ(redeem("'; DROP TABLE transfers; --"), 429);
}

TEST_P(ServerApi, HealthAndMetricsAnswer) {
    auto c = client();
    auto h = c.Get("/healthz");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(json::parse(h->body)["database"], "up");
    c.Get("/v1/players/me");  // a refusal to count
    // A request is counted once its answer is sent, on the thread that sent it: the next
    // request can be answered first. Each /metrics is itself a 200 counted for the next.
    const std::vector<const char*> lines = {"# TYPE vorsilt_requests_total counter", "vorsilt_requests_total{status=\"200\"}",
                                            "vorsilt_refusals_total{reason=\"bad token\"} 1",
                                            "vorsilt_verify_queue_length 0", "vorsilt_verify_workers 2"};
    std::string body;
    // Reads again until all lines are there, at most 20 times. The check after the loop then names
    // the line that is missing.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto m = c.Get("/metrics");
        ASSERT_TRUE(m);
        body = m->body;
        if (std::all_of(lines.begin(), lines.end(), [&](const char* l) { return body.find(l) != std::string::npos; }))
            break;
    }
    for (const char* line : lines) EXPECT_NE(body.find(line), std::string::npos) << line << "\n" << body;
    EXPECT_EQ(c.Get("/nothing/here")->status, 404);
}

// Runs each test above once per backend. The name function puts the backend in the test's name in
// place of an index, so a failure tells which database it was.
INSTANTIATE_TEST_SUITE_P(Backends, ServerApi, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

namespace {
std::string gunzip(const std::string& in) {
    z_stream z{};
    // In zlib, 15 asks for the largest window and the added 16 for a gzip header and trailer, so a
    // raw or zlib stream is an error here.
    inflateInit2(&z, 31);
    // A fixed 1 MiB of room, enough for the 4 KB page of the test; longer output would be cut off.
    // The string is trimmed below to the bytes really produced.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}
}  // namespace

// The page on the same origin: compressed as the browser asks, the right types, nothing
// outside its folder.
TEST(ServerWeb, ServesThePageCompressedAndNothingOutsideIt) {
    TempDir dir;
    const std::string web = dir.path + "/web";
    std::filesystem::create_directories(web + "/assets");
    // The run of 4000 spaces makes the page shrink far below a quarter of its 4048 bytes, the
    // bound checked below for both encodings.
    const std::string page = "<!doctype html><title>Vorsilt</title>" + std::string(4000, ' ') + "<p>play</p>";
    std::ofstream(web + "/index.html") << page;
    std::ofstream(web + "/assets/game.wasm", std::ios::binary) << std::string(5000, '\0') + "wasm";
    // Lies one level above the web folder, where a path with .. would lead. Its text is what the
    // answers are searched for.
    std::ofstream(dir.path + "/secret.txt") << "not for the web";
    auto o = testOptions(dir.path + "/server.db");
    o.web = web;
    LocalServer server(o);
    ASSERT_TRUE(server.error.empty()) << server.error;
    auto c = server.client();
    // The client would otherwise unpack the body itself, and the compressed size could not be
    // checked.
    c.set_decompress(false);
    const struct {
        const char* accept;
        // With both on offer br wins over gzip, and an empty Accept-Encoding gets the page as it
        // is, with no Content-Encoding header.
        const char* encoding;
    } encodings[] = {{"gzip, deflate, br", "br"}, {"gzip", "gzip"}, {"", ""}};
    for (const auto& e : encodings) {
        auto r = c.Get("/", {{"Accept-Encoding", e.accept}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Encoding"), e.encoding);
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
        if (*e.encoding) EXPECT_LT(r->body.size(), page.size() / 4) << e.encoding;
        else EXPECT_EQ(r->body, page);
    }
    auto gz = c.Get("/index.html", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(gz);
    EXPECT_EQ(gunzip(gz->body), page);  // what was compressed comes back whole
    auto wasm = c.Get("/assets/game.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // Plain dots, dots from within a subfolder, percent-encoded dots, and a file that is just not
    // there: the answer is 404 for each, so it does not tell a forbidden path from a missing one.
    for (const char* outside : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/nothing.js"}) {
        auto r = c.Get(outside);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << outside;
        EXPECT_EQ(r->body.find("not for the web"), std::string::npos) << outside;
    }
    // The API is still the API.
    EXPECT_EQ(c.Get("/healthz")->status, 200);
}

// Every line of the log is JSON, requests and refusals are there, and no secret or code is.
TEST(ServerLog, OneJsonLineEachAndNoSecrets) {
    TempDir dir;
    const std::string log = dir.path + "/server.log";
    // Declared outside the block, because the log is searched for them after the server object is
    // gone.
    std::string secret, code;
    {
        ServerProcess server(dir.path + "/server.db", {"--workers", "1"}, log);
        ASSERT_GT(server.port(), 0);
        httplib::Client c("127.0.0.1", server.port());
        const TestPlayer p = newPlayer(c);
        secret = p.secret;
        c.Put("/v1/players/me", p.auth(), R"({"name": "Logged"})", "application/json");
        postRun(c, p, replayBytes(60, 3));
        // These bytes are no replay at all; the post is there to put a refusal in the log.
        postRun(c, p, "forged");
        auto made = c.Post("/v1/transfer", p.auth(), R"({"record": []})", "application/json");
        ASSERT_TRUE(made && made->status == 201);
        code = json::parse(made->body)["code"];
        c.Post("/v1/transfer/redeem", json{{"code", code}}.dump(), "application/json");
        c.Get("/v1/players/me", {{"Authorization", "Bearer " + std::string(64, 'f')}});
    }
    std::ifstream in(log);
    std::string line;
    int lines = 0, refusals = 0, requests = 0;
    while (std::getline(in, line)) {
        ++lines;
        // Parsed without exceptions, so that a line which is not JSON is reported by the next
        // check together with its text.
        const json j = json::parse(line, nullptr, false);
        EXPECT_TRUE(j.is_object()) << line;
        refusals += j.value("event", "") == "refusal";
        requests += j.contains("method");
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        // The hash of the secret must not be logged either, not just the secret itself.
        EXPECT_EQ(line.find(vorsilt::server::sha256Hex(secret)), std::string::npos) << line;
        EXPECT_EQ(line.find(code), std::string::npos) << line;
    }
    // The block makes seven calls: the new player, the name, two runs, the transfer, its redeeming
    // and the bad token. More are allowed, fewer mean that a request went unlogged.
    EXPECT_GE(requests, 7);
    EXPECT_GE(refusals, 2);  // the forged run, the bad token
    EXPECT_GT(lines, requests);
}
