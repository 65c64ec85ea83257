// The record against what a player's machine does to it: full disks, read-only media,
// files deleted under the running game, damaged files and power cuts. Each fault is one
// row; the table's summary line is what scripts/probe-record reports.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "platform/fault_vfs.h"
#include "platform/store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::FaultVfs;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder of its own, a log of what the store said, and the fault file system.
struct Bench {
    fs::path root, dir, db;
    std::vector<std::string> lines;
    FaultVfs vfs;

    Bench() {
        std::string tmpl = (fs::path(::testing::TempDir()) / "faults-XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
        dir = root / "vorsilt";
        db = dir / "record.db";
    }
    ~Bench() { fs::remove_all(root); }

    std::unique_ptr<Store> open(const fs::path& where) {
        return Store::openSqlite(where.string(), [this](const std::string& l) { lines.push_back(l); });
    }
    std::unique_ptr<Store> open() { return open(dir); }
    bool said(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// About the size of a long-played record: 120 keys, 8 KB.
void fill(Store& s) {
    for (int i = 0; i < 120; ++i) s.setString("some rather long key number " + std::to_string(i), std::string(40, 'v'));
    s.setInt("currency", 0);
}

// What a fault did: whether the store dealt with it as promised, and whether anything
// that had been saved, or was still in memory, was lost.
struct Outcome {
    bool handled = false;
    bool lost = false;
    std::string detail;
};

// Whether everything in `expected` reads back from a fresh open of `dir`.
bool keeps(Bench& b, const fs::path& dir, const std::map<std::string, int>& expected, std::string& detail) {
    auto s = b.open(dir);
    for (const auto& [key, value] : expected) {
        if (s->getInt(key, -1) != value) {
            detail += key + " reads " + std::to_string(s->getInt(key, -1)) + ", not " + std::to_string(value) + "; ";
            return false;
        }
    }
    return true;
}

Outcome emptyFile(Bench& b) {
    fs::create_directories(b.dir);
    writeAll(b.db, "");
    auto s = b.open();
    Outcome o;
    o.handled = b.said("an empty file") && b.said("moved it to") && fs::exists(b.dir / "record.db.damaged-1") &&
                s->persistent();
    s->setInt("currency", 3);
    s->flush();
    std::string d;
    o.lost = !keeps(b, b.dir, {{"currency", 3}}, d);
    o.detail = d;
    return o;
}

Outcome notADatabase(Bench& b) {
    fs::create_directories(b.dir);
    const std::string bytes(4096, 'x');
    writeAll(b.db, bytes);
    auto s = b.open();
    Outcome o;
    o.handled = b.said("not a database file") && s->persistent();
    o.lost = readAll(b.dir / "record.db.damaged-1") != bytes;
    return o;
}

Outcome unreadableRow(Bench& b) {
    b.open()->setInt("gamesStarted", 4);
    {
        sqlite3* db = nullptr;
        sqlite3_open(b.db.c_str(), &db);
        sqlite3_exec(db, "INSERT INTO record VALUES('currency', 1, 'lots', NULL, NULL)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto s = b.open();
    s->setInt("currency", 24);  // the game writes the key it could not read
    s.reset();
    Outcome o;
    o.handled = b.said("\"currency\"") && b.said("record_aside");
    sqlite3* db = nullptr;
    sqlite3_open(b.db.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ivalue FROM record_aside WHERE key = 'currency'", -1, &st, nullptr);
    o.lost = sqlite3_step(st) != SQLITE_ROW ||
             std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "lots";
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::string d;
    o.lost = o.lost || !keeps(b, b.dir, {{"gamesStarted", 4}, {"currency", 24}}, d);
    return o;
}

Outcome readOnlyMedium(Bench& b) {
    {
        auto s = b.open();
        fill(*s);
        s->setInt("currency", 2719);
    }
    const std::string before = readAll(b.db);
    b.vfs.readOnly = true;
    auto s = b.open();
    Outcome o;
    o.handled = !s->persistent() && !s->whyNotKept().empty() && b.said("changes cannot be saved") &&
                s->size() == 121;
    s->addInt("currency", 5);  // plays on in memory
    o.lost = s->getInt("currency") != 2724;
    RecordView view = Store::view(b.dir.string());
    o.handled = o.handled && view.state == RecordView::State::Ok;
    o.lost = o.lost || view.entries.size() != 121 || readAll(b.db) != before;
    o.detail = s->whyNotKept();
    return o;
}

Outcome fullDisk(Bench& b) {
    auto s = b.open();
    fill(*s);
    FrameCommit::run(*s);
    b.vfs.freeBytes = 0;
    std::map<std::string, int> expected;
    Outcome o;
    // The log may still have room for a few commits; after that every one fails.
    for (int i = 1; i <= 200; ++i) {
        s->setInt("currency", i);
        s->setInt("key " + std::to_string(i), i);
        expected["key " + std::to_string(i)] = i;
        FrameCommit::run(*s);
    }
    o.handled = s->lastCommitFailed() && b.said("could not save") && s->pending();
    b.vfs.freeBytes = -1;  // space again
    o.handled = o.handled && FrameCommit::run(*s) && !s->lastCommitFailed() && b.said("saved again");
    s.reset();
    expected["currency"] = 200;
    o.lost = !keeps(b, b.dir, expected, o.detail);
    return o;
}

// A long session on a disk with 56 KB left: the log must stay small enough to fit.
Outcome nearlyFullDisk(Bench& b) {
    auto s = b.open();
    fill(*s);
    s->flush();
    b.vfs.freeBytes = 56 * 1024;
    int failures = 0;
    for (int i = 1; i <= 3000; ++i) {
        s->setInt("currency", i);
        s->setString("some rather long key number " + std::to_string(i % 120), std::string(40, char('a' + i % 26)));
        if (!FrameCommit::run(*s)) ++failures;
    }
    Outcome o;
    o.handled = failures == 0;
    o.detail = std::to_string(failures) + " failed commits";
    s->flush();
    s.reset();
    o.lost = !keeps(b, b.dir, {{"currency", 3000}}, o.detail);
    return o;
}

Outcome deletedMidRun(Bench& b, bool folderToo) {
    auto s = b.open();
    fill(*s);
    s->setInt("currency", 100);
    s->flush();
    if (folderToo) {
        fs::remove_all(b.dir);
    } else {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(b.db.string() + suffix);
    }
    s->addInt("currency", 1);
    Outcome o;
    o.handled = FrameCommit::run(*s) && b.said(folderToo ? "and its folder were deleted" : "was deleted") &&
                b.said("writing the whole record out again");
    s->addInt("currency", 1);
    FrameCommit::run(*s);
    s.reset();
    o.lost = !keeps(b, b.dir, {{"currency", 102}}, o.detail);
    return o;
}

// Power cuts at seeded random moments of a session that marks some commits durable. Each
// cut leaves only what was synced plus a random part of the rest; every cut must open as
// a record holding at least what the last durable commit held. Returns one outcome per cut.
std::vector<Outcome> powerCuts(Bench& b, unsigned seed, int cuts) {
    std::vector<Outcome> out;
    std::mt19937 rng(seed);
    auto s = b.open();
    std::map<std::string, int> now, durable;
    const fs::path copy = b.root / "after-the-cut";
    while (int(out.size()) < cuts) {
        const std::string key = "counter " + std::to_string(rng() % 12);
        now[key] = s->addInt(key, 1);
        const bool important = rng() % 8 == 0;
        if (important) s->markDurable();
        if (FrameCommit::run(*s) && important) durable = now;
        if (rng() % 5 != 0) continue;

        fs::remove_all(copy);
        fs::create_directories(copy);
        for (const char* suffix : {"", "-wal"}) {
            std::string bytes;
            if (b.vfs.powerCutImage(b.db.string() + suffix, &rng, bytes)) writeAll(copy.string() + "/record.db" + suffix, bytes);
        }
        b.lines.clear();
        Outcome o;
        auto after = b.open(copy);
        o.handled = after->persistent() && !b.said("could not be read");
        for (const auto& [k, v] : durable) {
            const int got = after->getInt(k);
            if (got < v || got > now[k]) {
                o.lost = true;
                o.detail += k + " reads " + std::to_string(got) + " after a durable " + std::to_string(v) + "; ";
            }
        }
        after.reset();
        out.push_back(o);
    }
    return out;
}

TEST(RecordFaults, EveryFaultIsHandledAndLosesNothing) {
    struct Fault {
        const char* name;
        std::function<Outcome(Bench&)> run;
    };
    const Fault faults[] = {
        {"an empty record file", emptyFile},
        {"a file that is not a database", notADatabase},
        {"an unreadable row, then its key written", unreadableRow},
        {"a read-only medium", readOnlyMedium},
        {"a full disk, then space again", fullDisk},
        {"3000 commits with 56 KB free", nearlyFullDisk},
        {"the record deleted mid-run", [](Bench& b) { return deletedMidRun(b, false); }},
        {"its folder deleted mid-run", [](Bench& b) { return deletedMidRun(b, true); }},
    };
    int tried = 0, handled = 0, lost = 0;
    auto count = [&](const std::string& name, const Outcome& o) {
        ++tried;
        handled += o.handled;
        lost += o.lost;
        EXPECT_TRUE(o.handled) << name << ": " << o.detail;
        EXPECT_FALSE(o.lost) << name << ": " << o.detail;
    };
    for (const Fault& f : faults) {
        Bench b;
        count(f.name, f.run(b));
    }
    for (unsigned seed : {1u, 2u, 3u}) {
        Bench b;
        for (const Outcome& o : powerCuts(b, seed, 40)) count("a power cut (seed " + std::to_string(seed) + ")", o);
    }
    std::printf("record faults: tried %d, handled %d, data lost %d\n", tried, handled, lost);
}

// The promise itself, against the worst cut (every unsynced write gone): plain frame
// commits may be lost, a durable commit and everything before it are not. The first half
// shows the harness sees what a cut takes, so the table above passes for a reason.
TEST(RecordFaults, ADurableCommitSurvivesTheWorstPowerCut) {
    Bench b;
    auto s = b.open();
    fill(*s);
    s->flush();
    const fs::path copy = b.root / "after-the-cut";
    auto cutAndRead = [&] {
        fs::remove_all(copy);
        fs::create_directories(copy);
        for (const char* suffix : {"", "-wal"}) {
            std::string bytes;
            if (b.vfs.powerCutImage(b.db.string() + suffix, nullptr, bytes))
                writeAll(copy.string() + "/record.db" + suffix, bytes);
        }
        return b.open(copy)->getInt("currency", -1);
    };
    for (int i = 1; i <= 3; ++i) {
        s->setInt("currency", i);
        FrameCommit::run(*s);
    }
    EXPECT_EQ(cutAndRead(), 0) << "plain frame commits are not synced";
    s->setInt("currency", 4);
    s->markDurable();
    FrameCommit::run(*s);
    EXPECT_EQ(cutAndRead(), 4);
    EXPECT_FALSE(s->pending());

    // A reader (`record show`, say) holding its snapshot lets no checkpoint copy the new
    // commits into the file: the durable commit must be on the disk all the same.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(b.db.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM record;", nullptr, nullptr, nullptr), SQLITE_OK);
    s->setInt("currency", 5);
    FrameCommit::run(*s);
    s->setInt("currency", 6);
    EXPECT_TRUE(s->flush());
    EXPECT_EQ(cutAndRead(), 6);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
}

// A later version's own column in a row keeps its value when this one writes the row.
TEST(RecordFaults, ALaterVersionsColumnSurvivesAWrite) {
    Bench b;
    {
        auto s = b.open();
        s->setInt("currency", 1);
        s->flush();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(b.db.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE record ADD COLUMN since TEXT; UPDATE record SET since = 'v9';", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        auto s = b.open();
        s->setInt("currency", 2);
        ASSERT_TRUE(s->flush());
    }
    ASSERT_EQ(sqlite3_open(b.db.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ivalue, since FROM record WHERE \"key\" = 'currency'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    const unsigned char* since = sqlite3_column_text(st, 1);
    EXPECT_STREQ(since ? reinterpret_cast<const char*>(since) : "(null)", "v9");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
}  // namespace engine
