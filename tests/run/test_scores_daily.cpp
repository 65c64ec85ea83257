// The scores board and the menu's Scores and Daily screens: entries are checked by playing
// their replays again, in this process or in one of their own (a doctored one is caught), the screen shows each entry's mark and
// follows a mark that changes, Watch hands the entry's replay to the viewer, and the Daily
// screen shows the day's best and the countdown and starts that day's challenge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/http.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pointer.h"
#include "replay_check.h"
#include "run/daily_challenge.h"
#include "run/keys.h"
#include "run/board_record.h"
#include "run/replay_files.h"
#include "run/scores_board.h"
#include "run/sim_driver.h"
#include "run/tags.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;
namespace fs = std::filesystem;

namespace {

// At this step the 7200-frame limit on the bot's run further down comes to 120 seconds of game
// time, and the 600-frame limit on the scene change to ten.
constexpr double kFrame = 1.0 / 60;

// The process id keeps two copies of the test program running at once out of each other's
// directories. Anything left under the same name is deleted first, so the directory is empty on
// return. Removing it afterwards is up to the caller.
fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("vorsilt-board-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A missing object or Text component gives a marker holding the path instead of a crash, so a
// failed comparison prints which label was not found.
std::string textAt(World& world, const std::string& path) {
    Object* o = findPath(world, path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<no text at " + path + ">";
}

// Runs the shipped content in a real world that stands on the menu's Title panel. A test installs
// its viewer and fills the store first, then switches on the screen it wants with show and works
// it with press.
class ScoresAndDaily : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(loadShippedGame(world, content));
        // Stored before the scene loads, so the panel choice is already there when the menu
        // starts.
        world.store().setString(keys::menuPanel, "Title");
        world.loadScene(names::sc_Menu);
        world.frames(3, kFrame);
    }
    // Viewers installed by the tests hold references to test locals or to the fixture. The empty
    // viewer takes their place while the world, a member, is still alive, so no later call can
    // reach a dead object.
    void TearDown() override {
        replays::setViewer(world, {});
        resetSharedState();
    }
    // Switches the screen on directly, without going through the menu's buttons, and gives it two
    // frames to fill its labels. A failed ASSERT leaves only this helper; the calling test carries
    // on.
    void show(const char* path) {
        Object* o = findPath(world, path);
        ASSERT_NE(o, nullptr) << path;
        o->setActive(true);
        world.frames(2, kFrame);
    }
    // Clicks at the object's place on the screen instead of calling its handler, so the object
    // must be active along with its parents. The two frames afterwards let the click take effect
    // before the caller looks at labels or requests.
    void press(const std::string& path) {
        Object* o = findPath(world, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        ASSERT_TRUE(clickAt(world, screenCenterOf(*o))) << "nothing to press at " << path;
        world.frames(2, kFrame);
    }

    // Declared before the world so that it is built first and destroyed last, which also covers
    // what the world logs while it is set up and taken down.
    LogCapture quiet;
    World world;
    Content content;
};

}  // namespace

// Makes one genuine entry, has it verified by a second process, then builds three altered entries
// from it and checks all four in this process. This way both routes to a mark are held to the same
// real run.
TEST(ScoresBoardCheck, EntriesAreMarkedByPlayingTheirReplaysAgain) {
    const fs::path dir = freshDir("check");
    {
        resetSharedState();
        LogCapture quiet;
        WorldConfig cfg;
        // A fixed seed keeps the world's randomness the same from one run of the test to the next.
        cfg.seed = 11;
        // The store is opened on a real directory because the replay must be a file that the
        // checking process, and readReplayFile below, can open.
        cfg.store = Store::openSqlite(dir.string());
        World world(std::move(cfg));
        Content content;
        ASSERT_TRUE(loadShippedGame(world, content));
        // One real run by the bot: its replay makes the board, and is checked at once by
        // this game's own program in a process of its own, as in the window.
        replays::setViewer(world, replays::processViewer(VORSILT_BINARY, defaultContentDir()));
        auto driver = makeSimDriver("default");
        ASSERT_NE(driver, nullptr);
        // The driver steers through the world's input hook, so it acts as part of the frames run
        // by the loop below.
        world.setInputHook([&](World& w) { driver->beforeFrame(w); });
        world.loadScene(names::sc_Game);
        // The freshly loaded scene gets one frame before the driver begins a run on it.
        world.frame(kFrame);
        driver->beginRun(world, 0);
        // Stops at 60 * 120 = 7200 frames, so a bot that stays alive fails the assertion after the
        // loop instead of hanging the test.
        for (int n = 0; n < 60 * 120 && !driver->runOver(world); ++n) world.frame(kFrame);
        ASSERT_TRUE(driver->runOver(world));
        // The hook refers to driver, which is declared after world and so is destroyed first. It
        // has to be taken out before the block ends.
        world.setInputHook(nullptr);

        // The check runs in another process and its result reaches the store through poll, so the
        // board is read only after poll has come down to 0.
        Store& store = world.store();
        while (replays::viewer(world).poll(store) > 0) std::this_thread::yield();
        // With an empty viewer in place, the marks tested further down can come only from
        // checkBoard.
        replays::setViewer(world, {});
        std::vector<replays::BoardEntry> board = replays::board(store);
        ASSERT_EQ(board.size(), 1u);
        EXPECT_EQ(board[0].check, replays::BoardEntry::Verified) << board[0].why;
        replays::BoardEntry real = board[0];
        // The copies made from this entry must start without a mark, because an entry that already
        // has one is not checked again and the count of 4 below would fall short.
        real.check = replays::BoardEntry::Unchecked;
        const std::string folder = replays::folder(store);

        // The same run with its score raised and the file signed again; the same run as
        // another game version made it; and an entry whose replay is gone.
        Replay doctored;
        std::string error;
        ASSERT_TRUE(readReplayFile(folder + "/" + real.replay, doctored, error)) << error;
        // Copied before the score is raised, so the game version is the only thing that sets this
        // replay apart from the real one.
        Replay foreign = doctored;
        foreign.gameVersion = "0.0.1";
        // Only the recorded outcome changes, not the play that led to it. Playing the file again
        // therefore still ends with the old score, 500 below what the file now claims.
        for (auto& f : doctored.outcome)
            if (f.name == "score") f.value += 500;
        ASSERT_TRUE(writeReplayFile(folder + "/run-000900.vrpl", doctored, error)) << error;
        ASSERT_TRUE(writeReplayFile(folder + "/run-000902.vrpl", foreign, error)) << error;
        replays::BoardEntry raised = real, missing = real, older = real;
        // The entry claims the same raised score as its file, so comparing the two would find
        // nothing; the difference shows up when the run is played.
        raised.score += 500;
        raised.replay = "run-000900.vrpl";
        // No file is written under this name, which is what makes the entry's replay missing.
        missing.replay = "run-000901.vrpl";
        older.replay = "run-000902.vrpl";
        // The last three entries share one score, so the indexes below rely on the board keeping
        // them in the order given here.
        replays::setBoard(store, {raised, real, missing, older});

        // The result counts the entries looked at, whatever mark they received: one verified, two
        // failed and one refused make 4.
        EXPECT_EQ(replays::checkBoard(store, defaultContentDir()), 4);
        board = replays::board(store);
        ASSERT_EQ(board.size(), 4u);
        EXPECT_EQ(board[0].check, replays::BoardEntry::Failed);
        EXPECT_NE(board[0].why.find("score"), std::string::npos) << board[0].why;
        EXPECT_EQ(board[1].check, replays::BoardEntry::Verified) << board[1].why;
        EXPECT_EQ(board[2].check, replays::BoardEntry::Failed);
        EXPECT_NE(board[2].why.find("run-000901.vrpl"), std::string::npos) << board[2].why;
        // A replay from another game version is Refused, not Failed, which keeps a run this
        // version cannot judge apart from one that did not reproduce.
        EXPECT_EQ(board[3].check, replays::BoardEntry::Refused);
        EXPECT_NE(board[3].why.find("game version 0.0.1"), std::string::npos) << board[3].why;
        // Marks are kept: nothing is checked twice.
        EXPECT_EQ(replays::checkBoard(store, defaultContentDir()), 0);
    }
    // The block above has ended, so the world and its SQLite store are gone before their directory
    // is deleted.
    fs::remove_all(dir);
}

// Pins down what the exit status of a checking process means: 0 verified, 3 failed because the
// outcome differs, 4 refused, 1 failed because the file cannot be read. A process ended by a
// signal has no verdict, and its entry stays unchecked.
TEST(ScoresBoardCheck, AProcessCheckMarksTheEntryByHowItEnds) {
    // A stand-in for the game's program that ends each check as its file's name says.
    const fs::path dir = freshDir("process");
    const fs::path program = dir / "checker";
    {
        // The stream closes at the end of this block, before the script is run; Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream out(program);
        // The second argument holds the replay's path, and the stars let a pattern match whatever
        // directory stands in front. A path ending in run-000003.vrpl gives exit 4, so that entry
        // becomes Refused. In the last branch the shell kills itself and leaves no exit status.
        out << "#!/bin/sh\n"
               "case \"$2\" in\n"
               "  *run-000001*) exit 0 ;;\n"
               "  *run-000002*) exit 3 ;;\n"
               "  *run-000003*) exit 4 ;;\n"
               "  *run-000004*) exit 1 ;;\n"
               "  *) kill -9 $$ ;;\n"
               "esac\n";
    }
    // The script was created as a plain file and needs the execute permission before it can be
    // started.
    fs::permissions(program, fs::perms::owner_all);
    // The why text is looked for inside the entry's explanation. An empty one is found in every
    // string, so those rows test the mark alone.
    struct Case {
        const char* file;
        replays::BoardEntry::Check check;
        const char* why;
    } cases[] = {
        {"run-000001.vrpl", replays::BoardEntry::Verified, ""},
        {"run-000002.vrpl", replays::BoardEntry::Failed, "differ"},
        {"run-000003.vrpl", replays::BoardEntry::Refused, "refused"},
        {"run-000004.vrpl", replays::BoardEntry::Failed, "cannot be read"},
        {"run-000005.vrpl", replays::BoardEntry::Unchecked, ""},  // the check died: left for the next start
    };
    Store store;
    std::vector<replays::BoardEntry> entries;
    for (const Case& c : cases) {
        replays::BoardEntry e;
        // Scores run from 100 down to 96, so a board sorted by score keeps the order of cases and
        // the two can be compared index by index.
        e.score = 100 - static_cast<int64_t>(entries.size());
        e.replay = c.file;
        entries.push_back(e);
    }
    replays::setBoard(store, entries);
    LogCapture quiet;
    replays::Viewer viewer = replays::processViewer(program.string(), "content");
    // The replay files named here do not exist; the script reads nothing but the path. All five
    // checks are handed over before the first poll, and the loop below ends only if the killed one
    // is also counted as finished.
    for (const replays::BoardEntry& e : entries) viewer.check((dir / e.replay).string(), e);
    while (viewer.poll(store) > 0) std::this_thread::yield();
    const auto board = replays::board(store);
    ASSERT_EQ(board.size(), std::size(cases));
    for (size_t i = 0; i < board.size(); ++i) {
        EXPECT_EQ(board[i].check, cases[i].check) << cases[i].file;
        EXPECT_NE(board[i].why.find(cases[i].why), std::string::npos) << cases[i].file << ": " << board[i].why;
    }
    fs::remove_all(dir);
}

// A clock set past what the calendar can hold has no date, rather than a made-up one.
TEST(DailyDates, AMomentNoCalendarDateFitsHasNoDate) {
    // The limits are tried to the second: 253402300799 is the last second of the year 9999, still
    // a date, and one second later the answer is an empty string. The lowest 64-bit value, far
    // before 1970, gives an empty string too.
    EXPECT_EQ(replays::utcDate(0), "1970-01-01");
    EXPECT_EQ(replays::utcDate(1767225600), "2026-01-01");
    EXPECT_EQ(replays::utcDate(253402300799), "9999-12-31");
    for (int64_t past : {int64_t{253402300800}, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
        EXPECT_EQ(replays::utcDate(past), "") << past;
}

// Separates a value that is unreadable as a whole, either broken JSON or an object where a list
// belongs, from a list with some bad rows. The first kind reads as empty and is set aside; the
// second keeps its good row and nothing is set aside.
TEST(ScoresBoardCheck, AnUnreadableBoardReadsEmptyAndIsKeptAsideWhenWritten) {
    struct Case {
        const char* text;
        size_t entries;
        bool keptAside;
    } cases[] = {
        {"{not json", 0, true},
        {R"({"score": 5})", 0, true},
        // Rows that name no run's replay (a path outside the folder, say) are skipped.
        {R"([{"score": 5, "replay": "../record.db"}, {"score": "7", "replay": "run-000001.vrpl"},
            {"score": 3, "replay": "run-000002.vrpl", "check": 1}])", 1, false},
    };
    for (const Case& c : cases) {
        Store store;
        store.setString(replays::kBoardKey, c.text);
        const auto board = replays::board(store);
        EXPECT_EQ(board.size(), c.entries) << c.text;
        // Writing back what was read is the step that would lose the damaged text, so it must
        // first be copied to the board's key with .damaged added.
        replays::setBoard(store, board);
        EXPECT_EQ(store.hasKey(std::string(replays::kBoardKey) + ".damaged"), c.keptAside) << c.text;
        EXPECT_EQ(replays::board(store).size(), c.entries) << c.text;
    }
}

TEST_F(ScoresAndDaily, TheScoresScreenShowsEachMarkAndWatchesAnyEntry) {
    // Nothing is opened under this directory. It only supplies the front part of the path that
    // Watch is expected to hand over.
    world.store().setDirectory("/records/here");
    replays::BoardEntry a, b, c;
    a.score = 900, a.replay = "run-000003.vrpl", a.ship = "Mu", a.check = replays::BoardEntry::Verified;
    b.score = 400, b.replay = "run-000001.vrpl", b.ship = "Alpha", b.daily = "2026-12-24",
    b.check = replays::BoardEntry::Failed;
    // The check field keeps its default here, which is how an entry that has no result yet reaches
    // the screen.
    c.score = 120, c.replay = "run-000007.vrpl", c.ship = "Rho";
    replays::BoardEntry d = c;
    d.score = 80, d.replay = "run-000002.vrpl", d.check = replays::BoardEntry::Refused;
    replays::setBoard(world.store(), {a, b, c, d});
    std::vector<std::string> watched;
    // Whether check is set decides how an unmarked entry reads. With one, even one that does
    // nothing, row 3 says checking; the next test leaves it unset and gets another text.
    replays::Viewer viewer;
    viewer.watch = [&watched](const std::string& path, std::string&) {
        watched.push_back(path);
        return true;
    };
    viewer.check = [](const std::string&, const replays::BoardEntry&) {};  // the window checks in a process
    replays::setViewer(world, viewer);

    show("Canvas/Scores");
    const std::string rows = "Canvas/Scores/Panel/Board/Row";
    // A label is built from the place, score and ship, then the word daily for an entry that has a
    // day, then the mark.
    EXPECT_EQ(textAt(world, rows + "1/Label"), "1.  900  Mu  verified");
    EXPECT_EQ(textAt(world, rows + "2/Label"), "2.  400  Alpha  daily  did not reproduce");
    EXPECT_EQ(textAt(world, rows + "3/Label"), "3.  120  Rho  checking");
    EXPECT_EQ(textAt(world, rows + "4/Label"), "4.  80  Rho  other version");
    // Rows follow the number of entries, so four entries leave no fifth row, not even an empty
    // one.
    EXPECT_EQ(findPath(world, rows + "5"), nullptr);

    // The second entry did not reproduce, and it can still be watched: the mark does not disable
    // the button.
    press(rows + "2/Watch");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0], "/records/here/replays/run-000001.vrpl");

    // A check finishing while the screen is open shows at once.
    replays::markEntry(world.store(), "run-000007.vrpl", replays::BoardEntry::Verified, "");
    world.frames(2, kFrame);
    EXPECT_EQ(textAt(world, rows + "3/Label"), "3.  120  Rho  verified");
}

// The viewer below can watch but has no check function, and that alone turns the text for an
// unmarked entry from checking into a promise for the next start.
TEST_F(ScoresAndDaily, WhereNoCheckRunsDuringTheSessionAnEntrySaysWhenItIsChecked) {
    // The page has no second process: its new entries are checked as the next start begins.
    replays::BoardEntry e;
    e.score = 120, e.replay = "run-000007.vrpl", e.ship = "Rho";
    replays::setBoard(world.store(), {e});
    replays::Viewer viewer;
    viewer.watch = [](const std::string&, std::string&) { return true; };
    replays::setViewer(world, viewer);
    show("Canvas/Scores");
    EXPECT_EQ(textAt(world, "Canvas/Scores/Panel/Board/Row1/Label"), "1.  120  Rho  checked at next start");
}

TEST_F(ScoresAndDaily, TheDailyScreenShowsTheDaysBestAndCountdownAndPlaysThatDaysChallenge) {
    std::string today = "2026-12-25";
    int64_t left = 3 * 3600 + 7 * 60 + 12;
    // Both functions read the locals by reference, so assigning to today and left further down
    // moves the screen's clock without waiting.
    DailyChallenge::today = [&today] { return today; };
    DailyChallenge::secondsLeft = [&left] { return left; };
    show("Canvas/DailyChallenge");
    const std::string panel = "Canvas/DailyChallenge/Panel/";
    EXPECT_EQ(textAt(world, panel + "Date"), "2026-12-25");
    EXPECT_EQ(textAt(world, panel + "Best"), "No run today yet");
    // 3 * 3600 + 7 * 60 + 12 seconds: hours are written without padding, minutes and seconds with
    // two digits.
    EXPECT_EQ(textAt(world, panel + "Countdown"), "Next challenge in 3:07:12");

    // The day turns while the screen is open: the next day's challenge, with its own best.
    world.store().setInt(replays::dailyBestKey("2026-12-26"), 1450);
    today = "2026-12-26";
    // A full day, 86400 seconds, must read 24:00:00 and not wrap round to zero.
    left = 86400;
    // One frame is enough, so the open screen has to notice the new date by itself without being
    // closed and shown again.
    world.frames(1, kFrame);
    EXPECT_EQ(textAt(world, panel + "Date"), "2026-12-26");
    EXPECT_EQ(textAt(world, panel + "Best"), "Today's best: 1450");
    EXPECT_EQ(textAt(world, panel + "Countdown"), "Next challenge in 24:00:00");

    press(panel + "PlayDaily");
    // The scene change may take a number of frames. The loop leaves as soon as the game scene is
    // up, and the assertion after it reports a change that did not come.
    for (int i = 0; i < 600 && world.scene().name() != names::sc_Game; ++i) world.frame(kFrame);
    ASSERT_EQ(world.scene().name(), names::sc_Game);
    // The recorder's replay shows what the run was really started with: the date now on screen,
    // not the one it opened with, and the seed and ship that belong to a daily run.
    const Replay& run = world.system<ReplayRecorder>()->replay();
    EXPECT_EQ(run.daily, "2026-12-26");
    EXPECT_EQ(run.seed, replays::dailySeed("2026-12-26"));
    EXPECT_EQ(run.ship, replays::kDailyShip);
}

namespace {

// The Scores screen playing online, its server's answers given by the test.
class OnlineScores : public ScoresAndDaily {
protected:
    // The order matters: the base loads the world, then the directory and the player record go
    // into the store, and only then is the service installed and initialized, since it signs in
    // from that record.
    void SetUp() override {
        ScoresAndDaily::SetUp();
        dir = freshDir("online");
        world.store().setDirectory(dir.string());
        // The record is keyed by server address, so the key must equal the server option set
        // below. The id p-1 is the one that marks the player's own entry in the board answer.
        world.store().setString(onlinekeys::players,
                                R"({"http://127.0.0.1:1": {"id": "p-1", "secret": "s3cret", "name": "Me"}})");
        auto t = std::make_unique<ScriptedTransport>(world.services().callbacks());
        // Ownership of the transport moves to the service a few lines down; this plain pointer is
        // kept so that tests can read requests and answer them.
        transport = t.get();
        OnlineOptions o;
        o.server = "http://127.0.0.1:1";
        o.profileDir = dir.string();
        o.replayDir = (dir / "replays").string();
        o.watchDir = (dir / "watch").string();
        // Time stands still for the service, so nothing in it can come due by the clock during a
        // test.
        o.clock = [] { return 0.0; };
        installOnlineGameService(world, std::move(t), o);
        world.services().gameService().initialize();  // a known player: signed in from the record
        world.frames(2, kFrame);
        fs::create_directories(dir / "replays");
        // Gives the submission that is queued under this name a file to refer to. Its four letters
        // are not a playable run.
        std::ofstream(dir / "replays" / "run-000002.vrpl") << "VRPL";
        replays::Viewer viewer;
        viewer.watch = [this](const std::string& path, std::string&) {
            watched.push_back(path);
            return true;
        };
        viewer.check = [](const std::string&, const replays::BoardEntry&) {};
        replays::setViewer(world, viewer);
    }
    // The base goes first, dropping the viewer that captured this fixture, and then the files are
    // removed.
    void TearDown() override {
        ScoresAndDaily::TearDown();
        fs::remove_all(dir);
    }
    fs::path dir;
    ScriptedTransport* transport = nullptr;
    std::vector<std::string> watched;
};

}  // namespace

TEST_F(OnlineScores, ThreeBoardsEachAroundThePlayerAndAnyEntryWatched) {
    replays::BoardEntry a, b, c;
    a.score = 900, a.replay = "run-000003.vrpl", a.ship = "Mu", a.check = replays::BoardEntry::Verified;
    b.score = 400, b.replay = "run-000001.vrpl", b.ship = "Alpha";
    c.score = 300, c.replay = "run-000002.vrpl", c.ship = "Alpha";
    replays::setBoard(world.store(), {a, b, c});
    // Submissions are matched to board entries by replay file name, and their state adds the last
    // part of a label: online, refused with its reason, or sending. The check mark before it is
    // independent of that.
    submissions::setItems(world.store(), {{submissions::Item::Accepted, "run-000003.vrpl", "", 900},
                                          {submissions::Item::Refused, "run-000001.vrpl", "did not reproduce", 0},
                                          {submissions::Item::Queued, "run-000002.vrpl", "", 0}});
    show("Canvas/Scores");
    const std::string board = "Canvas/Scores/Panel/Board/";
    // A tab object is named Tab followed by its caption, space included.
    for (const char* tab : {"TabThis device", "TabEveryone", "TabToday"}) EXPECT_NE(findPath(world, board + "Tabs/" + tab), nullptr) << tab;
    EXPECT_EQ(textAt(world, board + "Row1/Label"), "1.  900  Mu  verified  online");
    EXPECT_EQ(textAt(world, board + "Row2/Label"), "2.  400  Alpha  checking  refused: did not reproduce");
    EXPECT_EQ(textAt(world, board + "Row3/Label"), "3.  300  Alpha  checking  sending");

    // The leaderboard button opens everyone's board, around the player's own entry.
    transport->sent.clear();
    press("Canvas/Scores/Panel/Leaderboards");
    // Looking at the waiting request does not remove it: until answer or fail settles it, next
    // keeps returning the same one.
    const HttpRequest* asked = transport->next();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->path, "/v1/boards/high-scores?from=me&limit=9");
    EXPECT_EQ(textAt(world, board + "Empty"), "Loading...");
    transport->answer(200, R"({"board": "high-scores", "entries": [
        {"rank": 41, "player": "p-7", "name": "Ann", "score": 2000, "date": "2027-01-02", "replay": "r7"},
        {"rank": 42, "player": "p-1", "name": "Me", "score": 1500, "date": "2027-01-03", "replay": "r1"}]})");
    world.frames(2, kFrame);
    // The rank line takes Row1 and pushes the entries down by one, so rank 41 is in Row2 and rank
    // 42 in Row3. The 42 comes from the entry whose player id is p-1.
    EXPECT_EQ(textAt(world, board + "Row1/Label"), "Your rank: 42");
    EXPECT_EQ(textAt(world, board + "Row2/Label"), "41.  Ann  2000");
    EXPECT_EQ(textAt(world, board + "Row3/Label"), "42.  Me  1500");

    // Row2 is Ann's entry, whose replay id r7 goes into the request. The answer's bytes end up in
    // a file named after that id, and its path is what the viewer receives.
    press(board + "Row2/Watch");
    ASSERT_NE(transport->next(), nullptr);
    EXPECT_EQ(transport->next()->path, "/v1/replays/r7");
    transport->answer(200, "VRPL bytes");
    world.frames(2, kFrame);
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(fs::path(watched[0]).filename(), "watch-r7.vrpl");

    // Today's challenge; a server that is down says so and the screen stays usable.
    press(board + "Tabs/TabToday");
    ASSERT_NE(transport->next(), nullptr);
    EXPECT_EQ(transport->next()->path, "/v1/boards/daily-" + replays::todayUtc() + "?from=me&limit=9");
    // This is a failed connection, not an error status from a server; the screen shows its own
    // wording and not the transport's message.
    transport->fail("connection refused");
    world.frames(2, kFrame);
    EXPECT_EQ(textAt(world, board + "Empty"), "Cannot reach the server");
    // The local board comes from the store, so it shows again in full although the last request
    // failed.
    press(board + "Tabs/TabThis device");
    EXPECT_EQ(textAt(world, board + "Row1/Label"), "1.  900  Mu  verified  online");
}
