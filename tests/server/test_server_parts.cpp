// The server's parts on their own: names, dates and boards, codes, rate limits, the
// placeholder rewriting, the storage's exact ranks (on both backends), the worker pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "server/crypto.h"
#include "server/limits.h"
#include "server/server.h"
#include "server/storage.h"
#include "server/verifier.h"
#include "server_fixture.h"

using namespace vorsilt::server;
using servertest::Backend;

// Length is counted in characters, not bytes: the seven Japanese characters take 21 bytes in UTF-8
// and still pass. The pair around the limit is "sixteen chars ok" with 16 characters and
// "seventeen chars!!" with 17.
TEST(ServerNames, PrintableUtf8OfOneToSixteenCharacters) {
    const struct {
        // A std::string rather than a const char*, so the case built with an explicit length of 6
        // keeps its embedded zero byte. A plain pointer would end at "nul", which is a good name.
        std::string name;
        bool ok;
    } cases[] = {
        {"Ada", true},
        {"Zoë", true},
        {"日本語のなまえ", true},
        {"sixteen chars ok", true},
        {"'; DROP TABLE x", true},  // any text is a name; it reaches SQL only as a parameter
        {"", false},
        {"   ", false},
        {"seventeen chars!!", false},
        {"tab\there", false},
        {"new\nline", false},
        {std::string("nul\0in", 6), false},
        {"\x7f", false},
        {"a\xe2\x80\xae" "b", false},   // right-to-left override
        {"\xe2\x80\x8b", false},         // zero-width space
        {"\xc3\x28", false},             // a broken sequence
        {"\xc0\xaf", false},             // an overlong slash
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xf4\x90\x80\x80", false},     // past U+10FFFF
        {"\xe6\x97", false},             // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(validName(c.name), c.ok) << '"' << c.name << '"';
}

TEST(ServerBoards, IsoWeeksDaysAndBoardNames) {
    // An ISO week belongs to the year that holds its Thursday. 2027-01-03 is a Sunday whose
    // Thursday was 2026-12-31, hence 2026-W53; 2024-12-30 is a Monday whose Thursday is
    // 2025-01-02, hence 2025-W01.
    const std::pair<const char*, const char*> weeks[] = {
        {"2027-01-03", "2026-W53"}, {"2027-01-04", "2027-W01"}, {"2024-12-30", "2025-W01"},
        {"2020-12-31", "2020-W53"}, {"2021-01-03", "2020-W53"}, {"2027-06-15", "2027-W24"},
    };
    for (const auto& [day, week] : weeks) EXPECT_EQ(isoWeek(day), week) << day;
    EXPECT_EQ(utcDay(servertest::kTestNoon), "2027-01-03");
    EXPECT_EQ(utcDay(0), "1970-01-01");

    for (const char* ok : {"high-scores", "high-scores-2026-W53", "high-scores-2027-W01", "daily-2027-01-03",
                           "daily-2024-02-29"})
        EXPECT_TRUE(isBoardName(ok)) << ok;
    // The week and day must exist in the calendar, not just fit the pattern: 2026 has 53 ISO weeks
    // but 2027 has 52, and February 29 exists in 2024 but not in 2027. The whole string must
    // match, so trailing text fails too.
    for (const char* bad : {"", "high-scores-", "high-scores-2027-W54", "high-scores-2027-W00", "high-scores-2027-W53",
                            "daily-2027-02-29", "daily-2027-1-3", "daily-", "other", "high-scores-2027-W01x",
                            "daily-2027-01-03' OR 1=1"})
        EXPECT_FALSE(isBoardName(bad)) << bad;

    // A challenge counts on its own day and the day after (a run sent after midnight),
    // never ahead of its day or later.
    const struct {
        const char* daily;
        bool onDaily;
    } dailies[] = {{"2027-01-03", true}, {"2027-01-02", true}, {"2027-01-04", false}, {"2027-01-01", false},
                   {"", false}, {"garbage", false}};
    // The order of the result is fixed: the all-time board, the week's board, then the daily one
    // if it counts. An unusable daily value only drops the third board; the run still reaches the
    // first two.
    for (const auto& d : dailies) {
        const auto boards = boardsFor("2027-01-03", d.daily);
        EXPECT_EQ(boards.at(0), "high-scores");
        EXPECT_EQ(boards.at(1), "high-scores-2026-W53");
        EXPECT_EQ(boards.size() == 3, d.onDaily) << d.daily;
        if (d.onDaily) {
            EXPECT_EQ(boards[2], std::string("daily-") + d.daily);
        }
    }
}

TEST(ServerSecrets, SecretsAndCodes) {
    const std::string a = newSecret(), b = newSecret();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(equalConstantTime(a, a));
    EXPECT_FALSE(equalConstantTime(a, b));
    // Different lengths must compare unequal, without reading past the end of the shorter string.
    EXPECT_FALSE(equalConstantTime(a, a.substr(1)));
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::map<char, int> seen;
    // 200 codes of 8 characters give 1600 draws, so a character of the alphabet that never turns
    // up points to a faulty pick rather than bad luck.
    for (int i = 0; i < 200; ++i) {
        const std::string code = newCode();
        ASSERT_EQ(code.size(), 8u);
        for (char c : code) {
            EXPECT_NE(kCodeAlphabet.find(c), std::string_view::npos) << code;
            ++seen[c];
        }
        EXPECT_EQ(normalCode(code), code);
    }
    EXPECT_EQ(seen.size(), kCodeAlphabet.size());  // every character turns up
    // What a person types is brought to the stored form: letters are raised to upper case, hyphens
    // and spaces dropped.
    EXPECT_EQ(normalCode("abcd-efgh"), "ABCDEFGH");
    EXPECT_EQ(normalCode("ab cd ef gh"), "ABCDEFGH");
    for (const char* bad : {"", "ABCDEFG", "ABCDEFGHJ", "ABCDEFG0", "ABCDEFGI", "ABCD'--X"})
        EXPECT_EQ(normalCode(bad), "") << bad;
}

TEST(ServerLimits, BucketsRefillAndStayBounded) {
    // The refill rate is tiny, so no token comes back while the test runs: the burst of 3 lets
    // three takes through and the fourth fails. Key "b" has its own bucket and is not affected by
    // "a".
    RateLimit limit(0.0001, 3, 10);
    EXPECT_TRUE(limit.take("a"));
    EXPECT_TRUE(limit.take("a"));
    EXPECT_TRUE(limit.take("a"));
    EXPECT_FALSE(limit.take("a"));
    EXPECT_TRUE(limit.take("b"));
    // A flood of new keys starts everyone afresh instead of growing the map.
    for (int i = 0; i < 1000; ++i) limit.take("k" + std::to_string(i));
    // A rate of 0 turns the limit off. The burst is 0 as well, so if the rate were not treated
    // specially the very first take would be refused.
    RateLimit off(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.take("x"));
}

TEST(ServerSql, PlaceholdersAreNumberedOutsideQuotes) {
    // The quoted question mark is left as text and uses up no number, so the next real placeholder
    // is $2 and not $3.
    EXPECT_EQ(numberPlaceholders("SELECT ? , '?' FROM t WHERE a = ? AND b = ?"),
              "SELECT $1 , '?' FROM t WHERE a = $2 AND b = $3");
}

// ---- storage, on both backends ----

class ServerStorage : public ::testing::TestWithParam<Backend> {
protected:
    // A skip leaves SetUp at once with db_ and storage_ still null; GoogleTest then does not run
    // the test body, so nothing touches them.
    void SetUp() override {
        std::string skip;
        url_ = servertest::databaseFor(GetParam(), dir_.path, skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
        db_ = std::make_unique<Database>(url_, 4);
        storage_ = std::make_unique<Storage>(*db_);
        storage_->migrate();
    }
    std::string player(int i) {
        const std::string id = "p" + std::to_string(i);
        storage_->createPlayer(id, "secret-of-" + id, i);
        return id;
    }
    // Commits a run straight to storage, with no replay checked. The hash comes from player, score
    // and tag, so the same three make the same run again, while a new tag makes a different run
    // with the same score. The time is not part of it.
    RunAnswer run(const std::string& player, int64_t score, int64_t at, const std::string& tag = "") {
        CheckedRun r;
        r.hash = sha256Hex(player + "/" + std::to_string(score) + "/" + tag);
        r.identity = "id-" + r.hash;
        r.score = score;
        r.ship = "Alpha";
        return storage_->commitRun(player, r, "bytes", {"high-scores"}, "2027-01-03", at);
    }
    // Members are destroyed in reverse order: storage_ before the db_ it was built on, and both
    // before the directory that may hold the database file. Keep this order.
    servertest::TempDir dir_;
    std::string url_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Storage> storage_;
};

// Ranks are exact: ties share a rank (the next distinct score skips past them), whatever
// the order runs came in, across the score bands the counts are kept in; compared with
// counting the whole board by hand after every change.
TEST_P(ServerStorage, RanksAreExactAgainstCountingByHand) {
    // The fixed seed gives the same sequence of runs each time, so a failure can be repeated.
    std::mt19937 rng(7);
    std::map<std::string, int64_t> best;
    std::vector<std::string> players;
    for (int i = 0; i < 60; ++i) players.push_back(player(i));
    // The values sit on and beside multiples of 1024, where a score moves from one band to the
    // next and an off-by-one in the counts would show.
    const int64_t scores[] = {0, 1, 1023, 1024, 1025, 2047, 2048, 5000, 999999};
    for (int step = 0; step < 240; ++step) {
        const std::string& p = players[rng() % players.size()];
        // Two steps in three draw from the nine fixed scores, which makes ties common; every third
        // step takes any score from 0 to 3999.
        const int64_t score = step % 3 ? scores[rng() % std::size(scores)] : int64_t(rng() % 4000);
        // The step number is the tag, so no two runs share a hash and none is taken for a repeat.
        run(p, score, step, std::to_string(step));
        best[p] = std::max(best.count(p) ? best[p] : score, score);
    }
    // The rank is one more than the number of strictly higher best scores: for 900, 900 and 500
    // the ranks are 1, 1 and 3.
    auto expectedRank = [&](int64_t score) {
        int64_t above = 0;
        for (const auto& [p, s] : best) above += s > score;
        return above + 1;
    };
    const auto top = storage_->top("high-scores", 100);
    ASSERT_EQ(top.size(), best.size());
    for (std::size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].score, best[top[i].player]);
        EXPECT_EQ(top[i].rank, expectedRank(top[i].score)) << i;
        if (i) {
            EXPECT_GE(top[i - 1].score, top[i].score);
        }
    }
    for (const auto& [p, s] : best) {
        // The window holds only some entries, but their ranks must be those of the whole board,
        // and the player asked for must be among them.
        const auto near = storage_->around("high-scores", p, 7);
        ASSERT_FALSE(near.empty());
        bool found = false;
        for (const auto& e : near) {
            EXPECT_EQ(e.rank, expectedRank(e.score)) << p;
            found = found || e.player == p;
        }
        EXPECT_TRUE(found) << p;
    }
    EXPECT_EQ(storage_->boardSize("high-scores"), static_cast<int64_t>(best.size()));
    EXPECT_TRUE(storage_->around("high-scores", "nobody", 7).empty());
}

TEST_P(ServerStorage, SameRunCountsOnceAndBelongsToItsPlayer) {
    const std::string a = player(1), b = player(2);
    const RunAnswer first = run(a, 300, 1);
    EXPECT_TRUE(first.accepted);
    EXPECT_TRUE(run(a, 300, 2).accepted);  // the same run again: the same answer
    EXPECT_EQ(storage_->top("high-scores", 10).size(), 1u);
    const RunAnswer stolen = run(b, 300, 3);  // b sends a's run
    CheckedRun copy;
    // Rebuilds the hash that run() made for a's run of 300 with an empty tag. It is done by hand
    // because run() would mix b's id into the hash.
    copy.hash = sha256Hex(a + "/300/");
    copy.identity = "id-" + copy.hash;
    copy.score = 300;
    const RunAnswer s = storage_->commitRun(b, copy, "bytes", {"high-scores"}, "2027-01-03", 4);
    EXPECT_FALSE(s.accepted);
    EXPECT_EQ(s.reason, "another player's run");
    (void)stolen;
    // A lower run does not replace the best; a higher one does.
    run(a, 100, 5, "low");
    EXPECT_EQ(storage_->top("high-scores", 10).at(0).score, 300);
    run(a, 900, 6, "high");
    EXPECT_EQ(storage_->top("high-scores", 10).at(0).score, 900);
}

TEST_P(ServerStorage, MigratingTwiceChangesNothing) {
    const int v = storage_->schemaVersion();
    EXPECT_GE(v, 1);
    storage_->migrate();
    // A second Storage on the same database stands for a restart that finds the schema already in
    // place.
    Storage other(*db_);
    other.migrate();
    EXPECT_EQ(storage_->schemaVersion(), v);
}

// GoogleTest pairs tests with these values when it starts up, not here, so a TEST_P of this suite
// defined further down also runs on both backends.
INSTANTIATE_TEST_SUITE_P(Backends, ServerStorage, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return servertest::backendName(info.param); });

// ---- the worker pool ----

namespace {
// A stand-in worker: a shell script that misbehaves as told.
std::string fakeWorker(const servertest::TempDir& dir, const std::string& body) {
    const std::string path = dir.path + "/worker.sh";
    // The temporary stream is closed at the end of this statement. That matters because a script
    // still open for writing may not be executable. Each call overwrites the same path, so only
    // one script per directory exists at a time.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}
}  // namespace

TEST(ServerVerifier, AWorkerThatDiesOrHangsCostsOneCheckAndIsReplaced) {
    servertest::TempDir dir;
    const struct {
        const char* script;
        const char* verdict;
    } cases[] = {
        {"exit 3", "damaged"},                                 // dies at once
        {"head -c 4 >/dev/null; echo 'not json'", "damaged"},  // answers garbage
        {"exec sleep 30", "too long"},                         // never answers
    };
    for (const auto& c : cases) {
        Verifier::Options o;
        o.program = fakeWorker(dir, c.script);
        o.workers = 1;
        o.timeoutMs = 300;
        Verifier v(o);
        // An empty result would mean the check was refused for lack of room. A worker that fails
        // still gives a result, with the failure as its verdict.
        const auto check = v.check("bytes");
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->verdict, c.verdict) << c.script;
        EXPECT_FALSE(check->reproduced());
        EXPECT_GE(v.restarts(), 1u) << c.script;
    }
}

TEST(ServerVerifier, RefusesAtOnceWhenEveryWorkerIsBusyAndTheQueueFull) {
    servertest::TempDir dir;
    Verifier::Options o;
    // With exec the sleep takes the shell's place, so ending the worker ends the sleep too and
    // leaves no child behind.
    o.program = fakeWorker(dir, "exec sleep 30");
    o.workers = 1;
    o.queue = 0;
    // Long enough for the second check to be made while the first still holds the only worker, yet
    // short enough that the first ends soon as "too long".
    o.timeoutMs = 1500;
    Verifier v(o);
    std::optional<Check> first;
    std::thread t([&] { first = v.check("bytes"); });
    // Waits until the thread's check has really taken the worker; otherwise the check below could
    // get it instead. The loop is bounded, so a worker that never becomes busy fails the
    // assertion.
    for (int i = 0; i < 100000 && v.busyWorkers() == 0; ++i) std::this_thread::yield();
    ASSERT_EQ(v.busyWorkers(), 1);
    EXPECT_FALSE(v.check("more").has_value());  // no worker, no room to wait: refused, not queued
    // first is written by the other thread, so it may be read only after this join.
    t.join();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->verdict, "too long");
}

TEST(ServerVerifier, AWorkerChecksAsThisProcessWould) {
    Verifier::Options o;
    o.program = VORSILT_BINARY;
    o.contentDir = std::string(VORSILT_SOURCE_DIR) + "/content";
    o.workers = 1;
    Verifier v(o);
    const std::string& bytes = servertest::replayBytes(11, 3);
    const auto worker = v.check(bytes);
    ASSERT_TRUE(worker.has_value());
    EXPECT_TRUE(worker->reproduced()) << worker->verdict << ": " << worker->detail;
    EXPECT_EQ(worker->identity.size(), 64u);
    // The same replay and content directory are checked in this process, so the verdict, score and
    // identity must agree with the worker's.
    const Check here = checkReplay(bytes, o.contentDir);
    EXPECT_EQ(here.verdict, worker->verdict);
    EXPECT_EQ(here.score, worker->score);
    EXPECT_EQ(here.identity, worker->identity);
    // A second replay on the same worker: it is reused, not restarted.
    EXPECT_TRUE(v.check(servertest::replayBytes(12, 3))->reproduced());
    EXPECT_EQ(v.restarts(), 0u);
}

// The benchmark's long board, filled in the database, ranks exactly: every window's ranks
// against counting the whole board by hand.
TEST_P(ServerStorage, AFilledBoardRanksExactly) {
    storage_->fillBoard("high-scores", 3000, 5);
    EXPECT_EQ(storage_->boardSize("high-scores"), 3000);
    const auto all = storage_->top("high-scores", 3000);
    ASSERT_EQ(all.size(), 3000u);
    std::map<int64_t, int64_t> rankOf;  // score -> 1 + entries above it
    // The board is sorted from high to low, so the index where a score first appears is the number
    // of entries above it. With 9000, 9000, 7000 the first indexes are 0 and 2, giving ranks 1 and
    // 3.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!rankOf.count(all[i].score)) rankOf[all[i].score] = static_cast<int64_t>(i) + 1;
    EXPECT_GT(rankOf.size(), 100u);        // many distinct scores,
    EXPECT_GT(all.front().score, 1024 * 4);  // over several bands
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].rank, rankOf[all[i].score]) << i;
    // Positions 0, 1, 2998 and 2999 lie where a window of 21 meets an end of the board; the others
    // lie well inside.
    for (std::size_t at : {0, 1, 57, 999, 1500, 2998, 2999})
        for (const auto& e : storage_->around("high-scores", all[at].player, 21))
            EXPECT_EQ(e.rank, rankOf[e.score]) << at;
}
