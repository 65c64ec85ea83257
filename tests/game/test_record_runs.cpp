// Whole runs of the real binary on a record folder that a player's machine has done
// something to: bad bytes in the record, a replays folder that cannot take files, a
// file-size limit, a planted link, a run counter at its end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/replay.h"
#include "platform/store.h"
#include "support/process.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testsupport::Exit;
using testsupport::shell;

// Drives the built game through a shell on a throwaway record folder that a test has altered, then
// checks the exit status, the printed text and the files left behind. Folder ties the steps
// together: make creates the record through Store, sql or plain file calls alter it, sim builds
// the command line, and board reads the scores back without starting the game. The order matters,
// because sql inserts into a table that only exists once make has run. The last test calls
// writeReplayFile directly and starts no game.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Folder {
    fs::path root, dir;
    Folder() {
        // mkdtemp writes the real name over the X's in the buffer it is given, so the template has
        // to be a writable string, and root takes its text only after the call.
        std::string tmpl = (fs::path(::testing::TempDir()) / "runs-XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
        dir = root / "vorsilt";
    }
    // A test may have taken the write right from replays, and an ordinary user cannot remove
    // entries from such a folder, so the right is added back before the delete. Errors go to ec
    // because replays may not exist and a destructor must not throw.
    ~Folder() {
        std::error_code ec;
        fs::permissions(dir / "replays", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // The text in `before` is joined straight onto the command, so it must bring its own
    // separator, as "ulimit -f 16; " does.
    std::string sim(int runs, const std::string& before = "") const {
        return before + std::string(VORSILT_BINARY) + " sim --runs " + std::to_string(runs) + " --record-dir '" +
               dir.string() + "'";
    }
    // ASSERT_EQ returns from the function it stands in, which must be void. A failed open ends
    // this helper but not the test that called it.
    void sql(const std::string& statements) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "record.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statements;
        sqlite3_close(db);
    }
    // With no scores.board key the result is a null value, whose size is 0, so a test that expects
    // entries fails on the count instead of on an exception.
    nlohmann::json board() const {
        auto view = Store::view(dir.string());
        for (const StoreEntry& e : view.entries)
            if (e.key == "scores.board") return nlohmann::json::parse(e.value.s, nullptr, false);
        return nlohmann::json();
    }
    // A record that exists, with the values a test plants in it.
    void make(const std::function<void(Store&)>& plant) const {
        auto s = Store::openSqlite(dir.string(), [](const std::string&) {});
        plant(*s);
        s->flush();
    }
};

TEST(RecordRuns, TextThatIsNotUtf8InTheRecordStopsNoSession) {
    Folder f;
    f.make([](Store& s) { s.setInt("timesplayed", 3); });
    // SQLite does not check the bytes when a blob is cast to TEXT, so 0xff, which no UTF-8 text
    // contains, reaches the table in three values and in one key.
    f.sql("INSERT INTO record VALUES('shipskin', 3, NULL, NULL, CAST(x'416c7068ff' AS TEXT));"
          "INSERT INTO record VALUES('theme', 3, NULL, NULL, CAST(x'ff' AS TEXT));"
          "INSERT INTO record VALUES('menuPanel', 3, NULL, NULL, CAST(x'ff00' AS TEXT));"
          "INSERT INTO record VALUES(CAST(x'ff' AS TEXT), 1, 1, NULL, NULL);");
    // The second session has to open the record as the first one left it. Each adds one run, hence
    // the two board entries expected afterwards.
    for (int session = 0; session < 2; ++session) {
        const Exit e = shell(f.sim(1));
        EXPECT_FALSE(e.signalled) << e.out;
        EXPECT_EQ(e.status, 0) << e.out;
        EXPECT_NE(e.out.find("\"ship\":\"Alpha\""), std::string::npos) << e.out;
    }
    EXPECT_EQ(f.board().size(), 2u);
}

TEST(RecordRuns, AReplayThatCannotBeWrittenIsSaidAndTheRunStaysOnTheBoard) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& replays);
    };
    // A file in the folder's place makes any path below it impossible. A folder with read and
    // execute rights can be entered and listed but takes no new file.
    const Case cases[] = {
        {"replays is a file", [](const fs::path& r) { std::ofstream(r) << "in the way"; }},
        {"replays is read-only",
         [](const fs::path& r) {
             fs::create_directories(r);
             fs::permissions(r, fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const Case& c : cases) {
        Folder f;
        f.make([](Store&) {});
        c.spoil(f.dir / "replays");
        if (geteuid() == 0 && std::string(c.name).find("read-only") != std::string::npos) continue;  // root writes anyway
        const Exit e = shell(f.sim(2));
        EXPECT_EQ(e.status, 1) << c.name << ": " << e.out;
        EXPECT_NE(e.out.find("run 0: its replay could not be saved"), std::string::npos) << c.name << ": " << e.out;
        EXPECT_NE(e.out.find("2 replay(s) could not be saved"), std::string::npos) << c.name << ": " << e.out;
        const nlohmann::json board = f.board();
        ASSERT_EQ(board.size(), 2u) << c.name << ": " << board.dump();
        for (const auto& row : board) {
            EXPECT_EQ(row["replay"], "") << c.name;
            EXPECT_EQ(row["check"], -3) << c.name;
        }
    }
}

TEST(RecordRuns, AFileSizeLimitFailsWritesInsteadOfKillingTheGame) {
    for (int blocks : {16, 200}) {  // 8 KB: not even the record fits; 100 KB: replays do not
        Folder f;
        f.make([](Store& s) { s.setInt("timesplayed", 3); });
        // Passing the limit raises SIGXFSZ, which ends a process by default, so a run that was not
        // signalled shows that the write came back as an ordinary error.
        const Exit e = shell(f.sim(3, "ulimit -f " + std::to_string(blocks) + "; "));
        EXPECT_FALSE(e.signalled) << blocks << ": " << e.out;
        EXPECT_TRUE(e.status == 0 || e.status == 1) << blocks << ": " << e.out;
        if (e.status == 1) {
            EXPECT_TRUE(e.out.find("could not be saved") != std::string::npos ||
                        e.out.find("progress is lost") != std::string::npos)
                << blocks << ": " << e.out;
        }
        std::error_code ec;
        // A replay carries the .part ending while it is being written, so none may be left after a
        // failed write. If the folder was not made, ec takes the error and the loop has no turns.
        for (const auto& file : fs::directory_iterator(f.dir / "replays", ec))
            EXPECT_NE(file.path().extension(), ".part") << file.path();
    }
}

TEST(RecordRuns, APlantedLinkIsNeverWrittenThrough) {
    Folder f;
    f.make([](Store&) {});
    fs::create_directories(f.dir / "replays");
    const fs::path outside = f.root / "outside.txt";
    std::ofstream(outside) << "mine";
    // The link waits at the temporary name of the first run's replay. A plain open for writing
    // would follow it and overwrite outside.txt.
    fs::create_symlink(outside, f.dir / "replays" / "run-000000.vrpl.part");
    const Exit e = shell(f.sim(1));
    EXPECT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(readAll(outside), "mine");
    // symlink_status looks at the entry itself. Following the link would report a regular file
    // even if the replay's name were still a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.dir / "replays" / "run-000000.vrpl")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.dir / "replays" / "run-000000.vrpl.part")));
}

TEST(RecordRuns, TheRunCounterStartsAgainPastTheKeptNames) {
    Folder f;
    // This is 2147483646. The first run takes that number, then the counter goes back to 0, where
    // a kept replay already stands, so the next two runs become 1 and 2 and replays.next ends at
    // 3.
    const int last = std::numeric_limits<int32_t>::max() - 1;
    f.make([last](Store& s) { s.setInt("replays.next", last); });
    fs::create_directories(f.dir / "replays");
    // A kept replay where the counter starts again.
    std::ofstream(f.dir / "replays" / "run-000000.vrpl") << "kept";
    const Exit e = shell(f.sim(3));
    EXPECT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(readAll(f.dir / "replays" / "run-000000.vrpl"), "kept");
    EXPECT_TRUE(fs::exists(f.dir / "replays" / ("run-" + std::to_string(last) + ".vrpl")));
    EXPECT_TRUE(fs::exists(f.dir / "replays" / "run-000001.vrpl"));
    EXPECT_TRUE(fs::exists(f.dir / "replays" / "run-000002.vrpl"));
    auto view = Store::view(f.dir.string());
    for (const StoreEntry& entry : view.entries)
        if (entry.key == "replays.next") {
            EXPECT_EQ(entry.value.i, 3);
        }
}

TEST(RecordRuns, AReplayNeverReplacesAnotherFile) {
    Folder f;
    fs::create_directories(f.dir);
    const fs::path taken = f.dir / "run-000007.vrpl";
    std::ofstream(taken) << "another run";
    Replay r;
    std::string error;
    EXPECT_FALSE(writeReplayFile(taken.string(), r, error));
    EXPECT_NE(error.find("a file of that name exists"), std::string::npos) << error;
    EXPECT_EQ(readAll(taken), "another run");
    EXPECT_FALSE(fs::exists(f.dir / "run-000007.vrpl.part"));
    // The same empty Replay is accepted under a free name, so the refusal above came from the name
    // and not from the replay.
    EXPECT_TRUE(writeReplayFile((f.dir / "run-000008.vrpl").string(), r, error)) << error;
}

}  // namespace
}  // namespace engine
