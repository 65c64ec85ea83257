// The online game service as the game sees it, against a scripted transport: signing in
// once and keeping the secret to itself, the queue of runs in the record (backoff when the
// server is down, slow or talks nonsense; an end on 200 or 422; nothing lost when the game
// closes, nothing sent twice), the boards read from the server's answers, names, and
// moving progress between devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/http.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The tests run the online service in a World whose transport only writes requests down. A test
// picks up the waiting request, answers or fails it by hand, and runs a frame so that the service
// hears of it. The clock is a plain number the test moves, which makes the retry times exact. What
// must survive a launch lies in the world's store and the test's own folder, so calling start()
// again gives a new service on the old record. Most tests begin with signIn(), whose request stays
// in transport->sent and is part of the totals checked later.
constexpr double kFrame = 1.0 / 60;
// No connection is made to it, since the transport is scripted. The same text is the key under
// which a player is filed in the record, as the transfer test shows.
constexpr const char* kServer = "http://127.0.0.1:1";
// The tests search for this exact text: it must be the bearer of signed-in requests and must not
// turn up in the log or in a transferred record.
constexpr const char* kSecret = "c2PfnnZ8AT7mQNVjMT9ufXM8NMQ";
const std::string kPlayerAnswer = std::string(R"({"id":"p-1","secret":")") + kSecret + "\"}";

// Creates the replays folder too, because writing a file does not create the folders above it. The
// watch folder is left out, so a fetched replay has to find or make its own place.
std::string freshDir(const std::string& name) {
    fs::path p = fs::path(::testing::TempDir()) / ("vorsilt-online-" + name);
    fs::remove_all(p);
    fs::create_directories(p / "replays");
    return p.string();
}

// Replaces the file if it is there. A failed write is not reported here; it would show later as a
// run that has no replay to send.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// One world with the online service on a scripted transport and a clock the test moves.
class OnlineTest : public ::testing::Test {
protected:
    // The order counts: the store is pointed at the test's folder before start(), so the service
    // works on that record from its first step. The folder is named after the running test, which
    // keeps tests that run side by side apart.
    void SetUp() override {
        resetSharedState();
        dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        world.store().setDirectory(dir);
        start();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A new service on the same record, as the next launch of the game makes it.
    void start() {
        // The raw pointer is taken before the move, because the service owns the transport
        // afterwards. Both transport and service are set anew here, so a pointer or reference kept
        // from before a second start() must not be used.
        auto t = std::make_unique<ScriptedTransport>(world.services().callbacks());
        transport = t.get();
        OnlineOptions o;
        o.server = kServer;
        o.profileDir = dir;
        o.replayDir = (fs::path(dir) / "replays").string();
        o.watchDir = (fs::path(dir) / "watch").string();
        // Reads the member at each call, so a test that adds to clock moves the service's time at
        // once. Running frames does not change it.
        o.clock = [this] { return clock; };
        installOnlineGameService(world, std::move(t), o);
        service = world.services().gameService().online();
    }
    void frame() { world.frame(kFrame); }
    // An ASSERT ends only the function it stands in. Callers therefore wrap this in
    // ASSERT_NO_FATAL_FAILURE; without it a test would go on with a service that is not signed in.
    void signIn() {
        service->initialize();
        frame();
        ASSERT_EQ(transport->next()->path, "/v1/players");
        transport->answer(201, kPlayerAnswer);
        frame();
        ASSERT_TRUE(service->isInitialized());
    }
    // The file is written before the run is submitted, because the service needs the replay when
    // it comes to send, and a run without its file is refused. The bytes become the body of the
    // request.
    std::string queueRun(const std::string& file, const std::string& bytes = "VRPL run bytes") {
        writeFile(fs::path(dir) / "replays" / file, bytes);
        service->submitRun(file);
        return file;
    }
    // If the file is not in the queue's record, this marks the test as failed and returns a
    // default Item, so the checks that follow may report errors of their own.
    submissions::Item itemOf(const std::string& file) {
        submissions::Item it;
        EXPECT_TRUE(submissions::find(world.store(), file, it)) << file;
        return it;
    }
    // Counts answered and waiting requests alike, but only on the present transport: after start()
    // the count begins again at 0.
    int runRequests() const {
        int n = 0;
        for (const auto& s : transport->sent) n += s.request.path == "/v1/runs" ? 1 : 0;
        return n;
    }

    LogCapture log;
    World world;
    std::string dir;
    // The starting value has no meaning of its own; the tests compare differences, such as
    // nextSendAt() - clock.
    double clock = 100;
    ScriptedTransport* transport = nullptr;
    NetworkGameService* service = nullptr;
};

TEST_F(OnlineTest, SigningInMakesThePlayerOnceAndKeepsTheSecretOutOfTheLog) {
    int succeeded = 0;
    service->signInSucceeded().add([&] { ++succeeded; });
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(succeeded, 1);
    // The request that makes the player has no bearer, since the secret arrives only with its
    // answer.
    const HttpRequest& made = transport->sent[0].request;
    EXPECT_EQ(made.method, "POST");
    EXPECT_TRUE(made.bearer.empty());
    EXPECT_EQ(service->playerId(), "p-1");
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;

    // The next launch is the same player: no new one is made, and no answer is needed.
    start();
    // The player is found in the record kept from the first launch. start() made a new transport,
    // so a size of 0 means this launch has sent nothing at all.
    service->initialize();
    frame();
    EXPECT_TRUE(service->isInitialized());
    EXPECT_EQ(transport->sent.size(), 0u);
    EXPECT_EQ(service->playerId(), "p-1");
}

TEST_F(OnlineTest, ASignInThatFailsIsSaidOnceAndTriedAgainWithBackoff) {
    int failed = 0;
    service->signInFailed().add([&] { ++failed; });
    service->initialize();
    // The request is already waiting when initialize() returns, so it can be failed without
    // running a frame first.
    transport->fail("connection refused");
    frame();
    EXPECT_FALSE(service->isInitialized());
    EXPECT_EQ(failed, 1);
    // A frame with the clock standing still must not bring a second try, since the wait is
    // measured on the clock and not in frames.
    frame();
    EXPECT_EQ(transport->waiting(), 0u) << "not again before the backoff";
    clock += NetworkGameService::kFirstRetry;
    frame();
    ASSERT_EQ(transport->waiting(), 1u);
    // A secret that could break a header is no sign-in.
    transport->answer(201, R"({"id":"p-1","secret":"abc\r\nX-Evil: 1"})");
    frame();
    EXPECT_FALSE(service->isInitialized());
    // The refused secret counts as a second failure, so the wait has doubled: the first retry came
    // after kFirstRetry, this one after twice that.
    clock += 2 * NetworkGameService::kFirstRetry;
    frame();
    transport->answer(201, kPlayerAnswer);
    frame();
    EXPECT_TRUE(service->isInitialized());
    // The signal belongs to the first failure alone. Two attempts have failed by now, yet the
    // player has been told once.
    EXPECT_EQ(failed, 1) << "retries in the background stay quiet";
}

TEST_F(OnlineTest, ARunStaysQueuedWhileTheServerIsDownSlowOrTalksNonsense) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const std::string run = queueRun("run-000001.vrpl");
    frame();
    ASSERT_EQ(runRequests(), 1);
    const HttpRequest& sent = *transport->next();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.contentType, "application/octet-stream");
    EXPECT_EQ(sent.body, "VRPL run bytes");
    EXPECT_EQ(sent.bearer, kSecret);

    // Slow: nothing more is sent while the answer is awaited, however long it takes.
    for (int i = 0; i < 30; ++i) {
        clock += 10;
        frame();
    }
    EXPECT_EQ(runRequests(), 1);

    struct Case {
        const char* what;
        int status;
        const char* body;
    };
    // The status is weighed before the body: the 500 says "accepted": true and still does not
    // count. A 200 counts only if its JSON carries a verdict, so a proxy's page or a score alone
    // leaves the run queued.
    const Case cases[] = {
        {"down", 0, ""},
        {"garbage", 200, "<html>proxy error</html>"},
        {"no verdict", 200, R"({"score": 5})"},
        {"server error", 500, R"({"accepted": true, "score": 5})"},
        {"busy", 429, ""},
        {"unknown player", 401, ""},
    };
    // The wait this test expects, kept beside the service's own. It starts at kFirstRetry and
    // doubles with each failed case up to kLastRetry, so six failures in a row ask for 1, 2, 4, 8,
    // 16 and 32 times the first wait unless the limit comes earlier.
    double wait = NetworkGameService::kFirstRetry;
    for (const Case& c : cases) {
        if (c.status == 0) transport->fail("connection refused");
        else transport->answer(c.status, c.body);
        frame();
        EXPECT_EQ(itemOf(run).state, submissions::Item::Queued) << c.what;
        EXPECT_DOUBLE_EQ(service->nextSendAt() - clock, wait) << c.what;
        const int before = runRequests();
        // Stops half a unit short of the wait, where nothing may be sent, and then adds that half,
        // where exactly one request must go out. That request is the one the next case answers,
        // and the last of them gets the good answer after the loop.
        clock += wait - 0.5;
        frame();
        EXPECT_EQ(runRequests(), before) << c.what << ": sent again before its backoff";
        clock += 0.5;
        frame();
        EXPECT_EQ(runRequests(), before + 1) << c.what;
        wait = std::min(wait * 2, NetworkGameService::kLastRetry);
    }
    EXPECT_EQ(log.count("stays queued"), 1) << "said once per spell of failures";

    transport->answer(200, R"({"accepted": true, "score": 1234, "boards": ["high-scores"]})");
    frame();
    EXPECT_EQ(itemOf(run).state, submissions::Item::Accepted);
    EXPECT_EQ(itemOf(run).score, 1234);
    // One good answer clears the count of failures, so a later failure would begin again with the
    // short wait.
    EXPECT_EQ(service->failures(), 0);
    clock += 1000;
    frame();
    EXPECT_EQ(transport->waiting(), 0u) << "an accepted run is never sent again";
}

TEST_F(OnlineTest, ScoreAchievementComesFromTheServersFigureOnly) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The game asks for the achievement itself and gets nothing, since this one is tied to a
    // score. "Connect Play Services" below has no figure to check and is stored at once, without a
    // frame.
    service->unlockAchievement("Score over 1000 Points");  // the game's claim
    frame();
    EXPECT_FALSE(world.store().hasKey("svc.achievement.Score over 1000 Points"));
    service->unlockAchievement("Connect Play Services");
    EXPECT_EQ(world.store().getInt("svc.achievement.Connect Play Services"), 1);

    queueRun("run-000001.vrpl");
    frame();
    // Accepted, but 900 is not enough, so being accepted does not unlock it by itself. The second
    // run's 1001 does, read from the server's answer.
    transport->answer(200, R"({"accepted": true, "score": 900, "boards": []})");
    frame();
    EXPECT_FALSE(world.store().hasKey("svc.achievement.Score over 1000 Points"));
    queueRun("run-000002.vrpl");
    frame();
    transport->answer(200, R"({"accepted": true, "score": 1001, "boards": []})");
    frame();
    EXPECT_EQ(world.store().getInt("svc.achievement.Score over 1000 Points"), 1);
}

TEST_F(OnlineTest, ARefusalEndsTheItemWithItsReasonAndTheNextRunGoesOn) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const std::string a = queueRun("run-000001.vrpl");
    const std::string b = queueRun("run-000002.vrpl");
    // The file name is the key of an item, so a second enqueue of the same name returns false and
    // leaves the queue as it was.
    EXPECT_FALSE(submissions::enqueue(world.store(), a)) << "a file is queued once";
    frame();
    ASSERT_EQ(runRequests(), 1);
    transport->answer(422, R"({"accepted": false, "reason": "did not reproduce\u0007"})");
    frame();
    EXPECT_EQ(itemOf(a).state, submissions::Item::Refused);
    EXPECT_EQ(itemOf(a).reason, "did not reproduce");  // shown as text, without the control
    // The refusal is a final answer and not a failure, so there is no wait: the second run goes
    // out in the very frame that handled the first.
    ASSERT_EQ(runRequests(), 2);
    EXPECT_EQ(transport->next()->body, "VRPL run bytes");
    transport->answer(200, R"({"accepted": true, "score": 7, "boards": ["high-scores"]})");
    frame();
    EXPECT_EQ(itemOf(b).state, submissions::Item::Accepted);
    // Finished items can still be looked up with their state, as above, but no longer appear among
    // the queued files.
    EXPECT_TRUE(submissions::queuedFiles(world.store()).empty());
    clock += 1000;
    frame();
    EXPECT_EQ(runRequests(), 2);
}

TEST_F(OnlineTest, AQueueLeftUnsentWhenTheGameClosesIsSentAtTheNextLaunch) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const std::string a = queueRun("run-000001.vrpl");
    queueRun("run-000002.vrpl");
    frame();
    ASSERT_EQ(runRequests(), 1);
    ASSERT_TRUE(world.store().flush());
    // The game closes with the first run in flight: its answer is never heard.
    transport->answer(200, R"({"accepted": true, "score": 5, "boards": []})");
    // The answer was given, but no frame has run to deliver it when the new service takes over.
    // The record therefore still holds the run as queued, and the next launch sends it again.
    start();
    frame();
    EXPECT_EQ(itemOf(a).state, submissions::Item::Queued);
    EXPECT_EQ(submissions::queuedFiles(world.store()).size(), 2u);

    service->initialize();
    // The first frame completes the sign-in and the second sends. Runs wait for the sign-in
    // because each request needs the player's secret.
    frame();  // known player: signed in from the record
    frame();
    // Two runs are queued but one request is out; the other follows when the first has been
    // answered.
    ASSERT_EQ(runRequests(), 1) << "one at a time, the oldest first";
    transport->answer(200, R"({"accepted": true, "score": 5, "boards": []})");
    frame();
    transport->answer(200, R"({"accepted": true, "score": 6, "boards": []})");
    frame();
    EXPECT_TRUE(submissions::queuedFiles(world.store()).empty());
    EXPECT_EQ(runRequests(), 2);
}

TEST_F(OnlineTest, AQueuedRunWhoseReplayIsGoneEndsWithoutASend) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Submitted without writing a file. The run is ended as refused, with a reason, instead of
    // staying at the head of the queue and holding up those behind it.
    service->submitRun("run-000009.vrpl");
    frame();
    EXPECT_EQ(runRequests(), 0);
    EXPECT_EQ(itemOf("run-000009.vrpl").state, submissions::Item::Refused);
    EXPECT_EQ(itemOf("run-000009.vrpl").reason, "its replay file is gone");
    EXPECT_FALSE(submissions::enqueue(world.store(), "../record.db")) << "only plain file names are queued";
}

TEST_F(OnlineTest, ADamagedQueueIsKeptAsideAndTheGameGoesOn) {
    // This test does not sign in: the queue functions work on the store alone and can be checked
    // without the service.
    world.store().setString(submissions::kQueueKey, "{not json");
    EXPECT_TRUE(submissions::items(world.store()).empty());
    EXPECT_TRUE(submissions::enqueue(world.store(), "run-000001.vrpl"));
    // The unreadable text moves to a second key when the new run is queued, and the queue starts
    // afresh with that run as its one item.
    EXPECT_EQ(world.store().getString(std::string(submissions::kQueueKey) + ".damaged"), "{not json");
    EXPECT_EQ(submissions::queuedFiles(world.store()), std::vector<std::string>{"run-000001.vrpl"});
}

TEST_F(OnlineTest, BoardsAreReadFromTheServersAnswerAndMarkThePlayer) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::vector<NetworkGameService::Board> heard;
    auto keep = [&](const NetworkGameService::Board& b) { heard.push_back(b); };
    service->fetchBoard(NetworkGameService::everyoneBoard(), true, 10, keep);
    // The arguments show up in the query: true asks for the part of the board around the player
    // (from=me), false for its head (from=top), and the number is the limit.
    ASSERT_EQ(transport->next()->path, "/v1/boards/high-scores?from=me&limit=10");
    EXPECT_EQ(transport->next()->bearer, kSecret);
    // The entries are judged one by one. The last has a rank that is no number and is left out, so
    // three rows remain. The third keeps its row and loses only its replay id, and the second
    // loses the control characters in its name.
    transport->answer(200, R"({"board": "high-scores", "entries": [
        {"rank": 4, "player": "p-9", "name": "Ann", "score": 2000, "date": "2027-01-02", "replay": "r9"},
        {"rank": 5, "player": "p-1", "name": "Me\u0000\n", "score": 1500, "date": "2027-01-03", "replay": "r1"},
        {"rank": 6, "player": "p-3", "name": "Bo", "score": 900, "date": "2027-01-03", "replay": "../../etc"},
        {"rank": "x", "player": "p-4", "score": 1}]})");
    service->fetchBoard(NetworkGameService::dailyBoard("2027-01-03"), false, 3, keep);
    EXPECT_EQ(transport->sent.back().request.path, "/v1/boards/daily-2027-01-03?from=top&limit=3");
    transport->answer(200, "not json");
    // A name with a path in it would change the address of the request. It is answered with ok ==
    // false like any other failure, so the caller needs no separate check.
    service->fetchBoard("../players", true, 10, keep);
    frame();
    ASSERT_EQ(heard.size(), 3u);
    ASSERT_TRUE(heard[0].ok);
    ASSERT_EQ(heard[0].rows.size(), 3u);
    EXPECT_EQ(heard[0].rows[0].name, "Ann");
    EXPECT_FALSE(heard[0].rows[0].me);
    // Marked because the entry's player is "p-1", the id this player was given at sign-in. The
    // name plays no part in it.
    EXPECT_TRUE(heard[0].rows[1].me);
    EXPECT_EQ(heard[0].rows[1].name, "Me");
    EXPECT_EQ(heard[0].rows[2].replay, "") << "a replay id that could leave its folder is dropped";
    EXPECT_FALSE(heard[1].ok);
    EXPECT_FALSE(heard[2].ok);
    // The sign-in and two boards.
    EXPECT_EQ(transport->sent.size(), 3u) << "a bad board name never reaches the server";
}

TEST_F(OnlineTest, AnEntrysReplayIsFetchedIntoTheWatchFolder) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::string path, why;
    // The callback receives a path or a reason. On success the path names a file that is already
    // written and can be opened straight away.
    service->fetchReplay("r9", [&](const std::string& p, const std::string& w) { path = p, why = w; });
    ASSERT_EQ(transport->next()->path, "/v1/replays/r9");
    transport->answer(200, "VRPL bytes");
    frame();
    ASSERT_FALSE(path.empty()) << why;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument make this a variable; without them C++ would
    // read the line as the declaration of a function.
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "VRPL bytes");
    service->fetchReplay("../x", [&](const std::string& p, const std::string& w) { path = p, why = w; });
    frame();
    // path still held the first replay's file, so finding it empty shows that the refusal did call
    // back. The refused id sent nothing: the two requests are the sign-in and r9.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(transport->sent.size(), 2u);
}

TEST(OnlineServerAddress, OnlyAHostAndAPortOverHttp) {
    struct Case {
        const char* url;
        const char* normal;  // null: refused
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://scores.example.org", "https://scores.example.org"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://127.0.0.1:", nullptr},
        {"http://127.0.0.1:99999", nullptr},
        {"http://:8080", nullptr},
        {"http://", nullptr},
        {"ftp://host", nullptr},
        {"http://host/path", nullptr},
        {"http://host?x=1", nullptr},
        {"http://us@er:pw@host", nullptr},
        {"http://::1:8080", nullptr},
        {"127.0.0.1:8080", nullptr},
    };
    for (const Case& c : cases) {
        std::string normal, why;
        const bool ok = NetworkGameService::validServerAddress(c.url, &normal, &why);
        EXPECT_EQ(ok, c.normal != nullptr) << c.url << ": " << why;
        if (ok && c.normal) {
            EXPECT_EQ(normal, c.normal) << c.url;
        }
    }
}

TEST(OnlineNames, OneToSixteenPrintableCharacters) {
    // The length is counted in characters, not bytes: "Sixteen chars ok" is just within the limit
    // and "Seventeen chars!!" one over. The text must also be valid UTF-8, so a stray byte, an
    // overlong form and an encoded surrogate are refused, as are control characters and names made
    // of spaces alone.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Ann", true},
        {"x", true},
        {"Sixteen chars ok", true},
        {"Seventeen chars!!", false},
        {"\xc3\xa9t\xc3\xa9 \xe2\x98\x85", true},                    // "été ★": 5 characters
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true},              // three characters, nine bytes
        {"", false},
        {"   ", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {"\xc2\x85next line", false},                              // a C1 control
        {"bad \xff byte", false},
        {"\xc0\xafoverlong", false},
        {"\xed\xa0\x80surrogate", false},
        {"Robert'); DROP TABLE players;--", false},                 // too long; the server parameterises anyway
        {"'; DROP--", true},                                       // printable: only ever sent as JSON text
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(NetworkGameService::validName(c.name, &why), c.ok) << c.name << ": " << why;
        // Each refusal must come with a reason, since that text is what can be shown to the
        // player.
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST_F(OnlineTest, ANameIsSetOnTheServerAndKeptOnceItAgrees) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::vector<std::pair<bool, std::string>> heard;
    auto keep = [&](bool ok, const std::string& why) { heard.emplace_back(ok, why); };
    // Refused on the device before a request is made, yet answered through the callback like the
    // others, so it comes first in heard.
    service->setName("", keep);
    service->setName("Ann", keep);
    ASSERT_EQ(transport->next()->method, "PUT");
    EXPECT_EQ(transport->next()->path, "/v1/players/me");
    EXPECT_EQ(transport->next()->body, R"({"name":"Ann"})");
    transport->answer(200, "{}");
    // Asked for while "Ann" has been answered but not yet delivered: both replies are handed over
    // in the one frame below, in the order they were sent.
    service->setName("Bo", keep);
    transport->answer(409, "{}");
    frame();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[0].first);
    EXPECT_TRUE(heard[1].first);
    EXPECT_FALSE(heard[2].first);
    EXPECT_EQ(heard[2].second, "That name is taken");
    // The kept name changes only when the server agrees. The 409 for "Bo" leaves "Ann" in place.
    EXPECT_EQ(service->playerName(), "Ann");
    EXPECT_EQ(transport->sent.size(), 3u) << "an empty name never reaches the server";
}

TEST_F(OnlineTest, ProgressMovesByCodeAndTheReplacedRecordIsKeptAside) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    Store& store = world.store();
    store.setInt("currency", 250);
    store.setString("shipskin", "Beta");
    store.setString("scores.board", "[]");
    // Puts a queued run into the record, so that the check for the queue key below has something
    // to find if the queue were sent along. No frame runs, so the run itself is not sent.
    queueRun("run-000001.vrpl");
    std::string code, why;
    service->makeTransferCode([&](const std::string& c, const std::string& w) { code = c, why = w; });
    ASSERT_EQ(transport->sent.back().request.path, "/v1/transfer");
    const std::string sentBody = transport->sent.back().request.body;
    EXPECT_NE(sentBody.find("\"currency\""), std::string::npos);
    EXPECT_EQ(sentBody.find("scores.board"), std::string::npos) << "this device's replays stay with it";
    EXPECT_EQ(sentBody.find(submissions::kQueueKey), std::string::npos);
    EXPECT_EQ(sentBody.find(kSecret), std::string::npos) << "the player's secret never travels in a record";
    transport->answer(201, R"({"code": "ab12cd34"})");
    frame();
    // The server answered in small letters; the code is handed to the player in capitals, the same
    // form that validCode() gives.
    EXPECT_EQ(code, "AB12CD34") << why;

    // Another device: its own progress, replaced only once the player agrees.
    World other;
    Store& mine = other.store();
    mine.setInt("currency", 5);
    mine.setInt("highscore", 77);
    mine.setString("scores.board", R"([{"score": 77}])");
    mine.setString(onlinekeys::players, R"({"http://127.0.0.1:1": {"id": "p-2", "secret": "mine"}})");
    // Cuts the bare record out of the request: the prefix {"record": is 10 characters long and the
    // closing brace is 1 more, hence the size less 11.
    const std::string record = sentBody.substr(std::string("{\"record\":").size(), sentBody.size() - 11);
    std::string bad;
    // "lots" is no number for "currency". The whole record is refused and a reason given before
    // anything is written, so the device cannot end up with half of each.
    EXPECT_FALSE(NetworkGameService::replaceRecord(mine, "[[\"currency\", 1, \"lots\"]]", "2027-01-03", &bad));
    EXPECT_FALSE(bad.empty());
    EXPECT_EQ(mine.getInt("currency"), 5) << "an unreadable record changes nothing";
    ASSERT_TRUE(NetworkGameService::replaceRecord(mine, record, "2027-01-03", &bad)) << bad;
    EXPECT_EQ(mine.getInt("currency"), 250);
    EXPECT_EQ(mine.getString("shipskin"), "Beta");
    // The incoming record has no highscore, so the device's own is removed: the progress is
    // replaced, not merged. Keys that belong to the device, such as its board and its players, are
    // left out of this.
    EXPECT_FALSE(mine.hasKey("highscore"));
    EXPECT_EQ(mine.getString("scores.board"), R"([{"score": 77}])") << "the device's own board stays";
    EXPECT_NE(mine.getString(onlinekeys::players).find("p-2"), std::string::npos) << "and its own player";
    const std::string aside = mine.getString(onlinekeys::replaced);
    // The old progress is kept in the store as entries with the key first and the value last, here
    // the highscore of 77 that was just removed, together with the date passed in.
    EXPECT_NE(aside.find("[\"highscore\",1,77]"), std::string::npos) << aside;
    EXPECT_EQ(mine.getString(onlinekeys::replacedAt), "2027-01-03");
}

TEST_F(OnlineTest, TransferCodesAreCheckedBeforeTheyAreSent) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::string normal;
    EXPECT_TRUE(NetworkGameService::validCode("ab12-cd34", &normal));
    // A code may be typed in small letters and with a dash; what is compared and sent is the eight
    // characters in capitals.
    EXPECT_EQ(normal, "AB12CD34");
    // Too short, too long, or holding a character that is neither a letter nor a digit.
    for (const char* bad : {"", "ABC", "AB12CD345", "AB12CD3'", "AB12%0A34"}) EXPECT_FALSE(NetworkGameService::validCode(bad)) << bad;
    std::string record, why;
    service->redeemTransferCode("nope", [&](const std::string& r, const std::string& w) { record = r, why = w; });
    // Both calls write to the same two strings. The good code is answered later, so after the
    // frame they hold its result.
    service->redeemTransferCode("ab12cd34", [&](const std::string& r, const std::string& w) { record = r, why = w; });
    ASSERT_EQ(transport->sent.size(), 2u) << "the sign-in and the good code only";
    EXPECT_EQ(transport->next()->path, "/v1/transfer/redeem");
    EXPECT_EQ(transport->next()->body, R"({"code":"AB12CD34"})");
    transport->answer(410, "{}");
    frame();
    EXPECT_TRUE(record.empty());
    // The server's 410 is turned into a sentence for the player, and the record stays empty, so
    // there is nothing to replace the progress with.
    EXPECT_EQ(why, "This code is not known, used or expired");
}

}  // namespace
