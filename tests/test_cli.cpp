// The command line, run as a separate process the way a player or CI would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sqlite3.h>

#include <string>

#include "support/json_output.h"
#include "support/process.h"
#include "platform/store.h"

namespace {
using Result = testsupport::Exit;
Result run(const std::string& args) { return testsupport::game(args); }
}  // namespace

TEST(Cli, ShippedContentIsClean) {
    Result r = run("check-content");
    EXPECT_EQ(r.status, 0) << r.out;
    // One file of every kind, checked alone against the rest.
    for (const char* file : {"art/ship.json", "audio/sfx.json", "audio/music.json", "animations/run.json",
                             "paths/formations.json", "themes/neon.json", "templates/run.json", "scenes/sc_Game.json",
                             "scenes/sc_Menu/shop_ships.json", "physics.json"}) {
        Result one = run(std::string("check-content ") + VORSILT_SOURCE_DIR + "/content/" + file);
        EXPECT_EQ(one.status, 0) << file << "\n" << one.out;
    }
}

TEST(Cli, CheckContentNamesFilePathAndFieldOfAnUnknownSetting) {
    Result r = run(std::string("check-content ") + VORSILT_TEST_DATA + "/bad_field/scene.json");
    EXPECT_NE(r.status, 0);
    // The middle part is a JSON Pointer counting from 0: first object, first component, then the
    // field. Only the end of the file path is matched, as what comes before it depends on
    // VORSILT_TEST_DATA.
    EXPECT_NE(r.out.find("bad_field/scene.json: /objects/0/components/0/sortingOrdr: unknown field 'sortingOrdr'"),
              std::string::npos)
        << r.out;
}

TEST(Cli, ListsRegisteredTypesAndAnswersVersionAndHelp) {
    Result types = run("check-content --list-types");
    EXPECT_EQ(types.status, 0);
    // The newline ends the name, so a longer one that starts with SpriteRenderer does not match.
    EXPECT_NE(types.out.find("SpriteRenderer\n"), std::string::npos) << types.out;
    EXPECT_EQ(run("--version").status, 0);
    Result help = run("--help");
    EXPECT_NE(help.out.find("check-content"), std::string::npos);
    EXPECT_EQ(run("frobnicate").status, 2);
}

TEST(Cli, SimPlaysWholeRunsThroughTheMenuAndRecordsEachOnce) {
    namespace fs = std::filesystem;
    // The counts checked below start from nothing only in a fresh directory: three runs on top of
    // a leftover three would show 6. It is cleared first because a failed ASSERT skips the removal
    // at the end.
    fs::path dir = fs::path(testing::TempDir()) / "vorsilt-sim-record";
    fs::remove_all(dir);
    Result sim = run("sim --runs 3 --seed 7 --max-seconds 600 --record-dir " + dir.string());
    ASSERT_EQ(sim.status, 0) << sim.out;
    int ended = 0;
    // A line adds 1 only when both tests hold, one game-over call and the End panel. A run with
    // two calls adds 0 and leaves the total short of 3.
    for (const nlohmann::json& line : testsupport::jsonLines(sim.out))
        ended += line["gameOverCalls"] == 1 && line["endPanel"] == "End";
    EXPECT_EQ(ended, 3) << sim.out;
    const testsupport::ShownRecord rec = testsupport::showRecord(dir.string());
    ASSERT_EQ(rec.exit.status, 0) << rec.exit.out;
    // The whole entry is compared, so a wrong type fails as a wrong value does.
    for (const char* key : {"gamesfinished", "timesplayed", "gamesStarted"})
        EXPECT_EQ(rec.entry(key), (nlohmann::json{{"key", key}, {"type", "int"}, {"value", 3}})) << rec.exit.out;
    fs::remove_all(dir);
}

TEST(Cli, RecordShowNeverPrintsTheOnlinePlayersSecret) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "vorsilt-show-secret";
    fs::remove_all(dir);
    {
        // The block ends the life of this pointer before the command opens the same record from
        // another process.
        auto store = engine::Store::openSqlite(dir.string());
        store->setString("svc.online.players", R"({"http://127.0.0.1:8080": {"id": "p-1", "secret": "TOPSECRET-1"}})");
        ASSERT_TRUE(store->flush());
    }
    Result rec = run("record show --record-dir " + dir.string());
    ASSERT_EQ(rec.status, 0) << rec.out;
    // run() returns both streams, so a leak in a note on stderr is caught too. Only the start of
    // the secret is searched for, which also finds a shortened print.
    EXPECT_EQ(rec.out.find("TOPSECRET"), std::string::npos) << rec.out;
    EXPECT_NE(rec.out.find("(hidden)"), std::string::npos) << rec.out;
    EXPECT_NE(rec.out.find("p-1"), std::string::npos) << "the rest is shown";
    fs::remove_all(dir);
}

TEST(Cli, BadCommandLinesPrintTheUsageAndExit2) {
    struct Case {
        const char* args;
        const char* says;
    };
    // The numbers cover what a lenient parser lets through. The quotes in ' 3' carry the blank
    // past the shell, and C's number functions would skip it; 99999999999999999999 is over the
    // unsigned 64-bit limit of 18446744073709551615; 1e400 is over the largest double, about
    // 1.8e308. The word -1 after --runs is read as its value, not as an option.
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

namespace {

// Every file under `dir` with its bytes, to see that a command changed nothing.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    // Directories are kept with a marker for their bytes, so a new empty one shows as a difference
    // too; a dir that does not exist gives an empty map.
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().string()] = e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<dir>";
    }
    return out;
}

}  // namespace

// A session whose progress cannot be kept ends in an error, not in a silent success.
TEST(Cli, SimFailsWhenItsRecordCannotBeKept) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "vorsilt-sim-unkept";
    fs::remove_all(root);
    fs::create_directories(root);
    // The stream is a temporary, closed at the end of the statement, so the file is there before
    // the command runs. A regular file in the path stops a directory being made under it even for
    // root, whom permissions would not stop.
    std::ofstream(root / "a file") << "in the way";
    Result r = run("sim --runs 1 --max-seconds 5 --bot still --record-dir '" + (root / "a file" / "record").string() + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("this session's progress is lost"), std::string::npos) << r.out;
    fs::remove_all(root);
}

// Five cases under one root: a working record, one with its log, a directory that is never made, a
// damaged file and an empty one. Each is shown with the whole tree compared before and after.
TEST(Cli, RecordShowChangesNothingWhateverItFinds) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "vorsilt-show";
    fs::remove_all(root);
    fs::create_directories(root);
    // A real record, made by the game, with a key that is not UTF-8.
    const fs::path good = root / "good";
    ASSERT_EQ(run("sim --runs 1 --max-seconds 5 --bot still --record-dir " + good.string()).status, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((good / "record.db").c_str(), &db), SQLITE_OK);
        // The bytes are 6b, the letter k, and ff, which no UTF-8 text can contain; the cast stores
        // them as text unchecked.
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO record VALUES(CAST(x'6bff' AS TEXT), 1, 5, NULL, NULL)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The game's log left beside the file, as a crash leaves it (no index file beside it):
    // reading it must not create one.
    const fs::path withLog = root / "with-log";
    {
        fs::copy(good, withLog);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((withLog / "record.db").c_str(), &db), SQLITE_OK);
        // Without this SQLite could move the log into the main file by itself, and the new row
        // must stay in the log alone.
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO record VALUES('only in the log', 1, 9, NULL, NULL)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        // The files are copied while the connection is open, because closing the last one folds
        // the log into record.db and deletes it. The copy then takes the place of withLog, without
        // the -shm index file.
        const fs::path copy = root / "with-log-copy";
        fs::create_directories(copy);
        for (const char* f : {"record.db", "record.db-wal"}) fs::copy_file(withLog / f, copy / f);
        sqlite3_close(db);
        fs::remove_all(withLog);
        fs::rename(copy, withLog);
        ASSERT_FALSE(fs::exists(withLog / "record.db-shm"));
    }
    fs::create_directories(root / "damaged");
    std::ofstream(root / "damaged" / "record.db") << "not a database at all, but somebody's data";
    fs::create_directories(root / "empty");
    // Opening for writing is enough to make a file of 0 bytes. SQLite takes such a file for a new,
    // empty database, so it raises no error by itself.
    std::ofstream(root / "empty" / "record.db");

    struct Case {
        fs::path dir;
        int status;
        const char* says;
        const char* shows = nullptr;  // an entry in the list it prints
    };
    // An empty says is found in any output, so the log case rests on its status and its shown
    // entry.
    const Case cases[] = {
        // Shown as the game reads it: left out, with its bytes named.
        {good, 0, "skipped the entry \"k\\xff\", which has a key that is not UTF-8 text", "gamesStarted"},
        {withLog, 0, "", "only in the log"},
        {root / "mistyped", 1, "no record at"},
        {root / "damaged", 1, "(not a database file); the file is left as it is"},
        {root / "empty", 1, "an empty file"},
    };
    for (const Case& c : cases) {
        // The snapshot takes in root and not just c.dir, so a directory made for the mistyped name
        // would be noticed.
        const auto before = snapshot(root);
        Result r = run("record show --record-dir " + c.dir.string());
        EXPECT_EQ(r.status, c.status) << c.dir << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.dir << "\n" << r.out;
        if (c.shows) {
            // showRecord runs the command again for stdout alone, as r.out has the notes mixed
            // into the list. It too falls between the two snapshots.
            EXPECT_FALSE(testsupport::showRecord(c.dir.string()).entry(c.shows).is_null()) << c.dir << "\n" << r.out;
        }
        EXPECT_EQ(snapshot(root), before) << c.dir << ": showing the record changed the disk";
    }
    fs::remove_all(root);
}

// A scene error shows only when the scene is built; the game builds every scene before the
// first frame, so sim refuses what check-content refuses, lists every error and plays nothing.
TEST(Cli, SimAndCheckContentRefuseTheSameContentWithEveryError) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "vorsilt-bad-content";
    fs::remove_all(dir);
    fs::copy(VORSILT_SOURCE_DIR "/content", dir, fs::copy_options::recursive);
    // Two errors in two objects: a check that stopped at the first would miss the sprite.
    std::ofstream(dir / "scenes/broken.json") << R"({"name": "broken", "objects": [
        {"name": "a", "components": [{"type": "Acheivement", "reward": -100000}]},
        {"name": "b", "components": [{"type": "SpriteRenderer", "sprite": "nosuchsprite"}]}]})";
    const std::string file = (dir / "scenes/broken.json").string();
    for (const std::string& args : {"check-content " + dir.string(), "sim --max-seconds 1 --content " + dir.string()}) {
        Result r = run(args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.out;
        EXPECT_NE(r.out.find(file + ": /objects/0/components/0/reward: expected 0 or more, got -100000"), std::string::npos)
            << args << "\n" << r.out;
        EXPECT_NE(r.out.find(file + ": /objects/1/components/0/sprite: unknown sprite 'nosuchsprite'"), std::string::npos)
            << args << "\n" << r.out;
        // A run line would hold this text, so its absence shows that sim played nothing.
        EXPECT_EQ(r.out.find("\"run\":"), std::string::npos) << args << "\n" << r.out;
    }
    fs::remove_all(dir);
}
