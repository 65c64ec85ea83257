// One record folder, several copies of the game: one owns it and saves; every other one
// plays what it held, in memory, and says so (the simulator refuses to play at all).
// The process cases start the real binary several times at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store.h"
#include "support/process.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path root, dir;
    Folder() {
        std::string tmpl = (fs::path(::testing::TempDir()) / "owner-XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
        dir = root / "vorsilt";
    }
    ~Folder() { fs::remove_all(root); }
    std::unique_ptr<Store> open(std::vector<std::string>* lines = nullptr) {
        return Store::openSqlite(dir.string(), [lines](const std::string& l) {
            if (lines) lines->push_back(l);
        });
    }
    int damagedFiles() const {
        int n = 0;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(dir, ec))
            if (f.path().filename().string().find(".damaged-") != std::string::npos) ++n;
        return n;
    }
};

TEST(RecordOwner, ASecondStorePlaysTheRecordInMemoryAndTheFirstKeepsSaving) {
    Folder f;
    auto first = f.open();
    first->setInt("currency", 40);
    ASSERT_TRUE(first->flush());

    std::vector<std::string> lines;
    auto second = f.open(&lines);
    EXPECT_TRUE(second->heldElsewhere());
    EXPECT_FALSE(second->persistent());
    EXPECT_TRUE(second->directory().empty());  // so it writes no replays beside the record either
    EXPECT_EQ(second->getInt("currency"), 40);
    EXPECT_EQ(second->playerNotice(), "The game is open elsewhere - progress will not be saved");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("in use by another copy of the game"), std::string::npos) << lines[0];

    second->setInt("currency", 0);
    second.reset();
    first->addInt("currency", 2);
    ASSERT_TRUE(first->flush());
    first.reset();

    // The owner gone, the next one owns the record and finds every change the owner made.
    auto third = f.open();
    EXPECT_FALSE(third->heldElsewhere());
    EXPECT_TRUE(third->persistent());
    EXPECT_EQ(third->getInt("currency"), 42);
}

TEST(RecordOwner, AnEmptyFileTheOwnerHoldsIsNotDamage) {
    Folder f;
    auto first = f.open();
    // What a second copy finds while the first has created the file and not yet written it.
    fs::resize_file(f.dir / "record.db", 0);
    auto second = f.open();
    EXPECT_TRUE(second->heldElsewhere());
    EXPECT_EQ(second->size(), 0u);
    EXPECT_EQ(f.damagedFiles(), 0);
    EXPECT_TRUE(fs::exists(f.dir / "record.db"));
}

// ---- with the real binary -------------------------------------------------------------

using testsupport::Exit;

int recordInt(const fs::path& db, const char* key) {
    sqlite3* raw = nullptr;
    int v = -1;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT ivalue FROM record WHERE \"key\" = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return v;
}

int replayFiles(const fs::path& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(dir / "replays", ec))
        if (f.path().extension() == ".vrpl") ++n;
    return n;
}

// Every game a process says it played is in the record with its replay, and every
// process that did not play says why.
void expectNothingLost(const Folder& f, const std::vector<Exit>& exits, int runsEach, int before) {
    int played = 0;
    for (const Exit& e : exits) {
        if (e.status == 0) {
            ++played;
            continue;
        }
        EXPECT_EQ(e.status, 1) << e.out;
        EXPECT_NE(e.out.find("is in use by another copy of the game; nothing was played"), std::string::npos) << e.out;
        EXPECT_EQ(e.out.find("{\"run\""), std::string::npos) << e.out;
    }
    EXPECT_GE(played, 1);
    const int games = before + played * runsEach;
    EXPECT_EQ(recordInt(f.dir / "record.db", "gamesfinished"), games);
    EXPECT_EQ(replayFiles(f.dir), games);
    EXPECT_EQ(f.damagedFiles(), 0);
}

std::string sim(const Folder& f, int runs) {
    return std::string(VORSILT_BINARY) + " sim --runs " + std::to_string(runs) + " --record-dir '" +
           f.dir.string() + "'";
}

TEST(RecordOwner, TwoSimulatorsOnOneRecordLoseNoGame) {
    Folder f;
    ASSERT_EQ(testsupport::shellAtOnce({sim(f, 2)})[0].status, 0);
    const std::vector<Exit> exits = testsupport::shellAtOnce({sim(f, 10), sim(f, 10)});
    expectNothingLost(f, exits, 10, 2);
}

TEST(RecordOwner, SimulatorsRacingForAFreshFolderLoseNoGame) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Folder f;
        const std::vector<Exit> exits = testsupport::shellAtOnce({sim(f, 3), sim(f, 3)});
        expectNothingLost(f, exits, 3, 0);
    }
}

TEST(RecordOwner, FourSimulatorsOnOneRecordLoseNoGame) {
    Folder f;
    const std::vector<Exit> exits = testsupport::shellAtOnce({sim(f, 10), sim(f, 10), sim(f, 10), sim(f, 10)});
    expectNothingLost(f, exits, 10, 0);
}

}  // namespace
}  // namespace engine
