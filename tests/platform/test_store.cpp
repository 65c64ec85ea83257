/*
 * Exercises a typed key-value store at three depths: its reading and writing rules in memory, the
 * commits it sends to a recording backend, and the SQLite file it leaves on disk. Writes stay in
 * the store until FrameCommit::run ends a frame, or flush or destruction pushes them out, so the
 * tests make changes, end a frame and then look at what arrived. The spy tests share a log that
 * outlives the store. The file tests open a second SQLite connection to look at rows, plant bad
 * ones or hold a lock, and they close a store before reopening its record.
 */
#include "platform/store.h"
#include "platform/bits.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace engine {
namespace {

namespace fs = std::filesystem;

using engine::bitsFloat;
using engine::floatBits;

// Only the engine commits a frame: what a component holds (a Store&) cannot.
template <class S>
concept CanCommitAFrame = requires(S& s) { s.commitFrame(); };
// The concept is false when the call is missing or not accessible from here, so making commitFrame
// public on Store stops this file from compiling. The tests themselves end a frame through
// FrameCommit::run.
static_assert(!CanCommitAFrame<Store>, "components must not commit in the middle of a frame");

// ---------------------------------------------------------------- semantics, in memory

TEST(Store, AbsentAndOtherTypeReadAsDefault) {
    Store s;
    s.setInt("n", 5);
    s.setFloat("f", 2.5f);
    s.setString("s", "x");

    EXPECT_EQ(s.getInt("missing"), 0);
    EXPECT_EQ(s.getFloat("missing"), 0.f);
    EXPECT_EQ(s.getString("missing"), "");
    EXPECT_EQ(s.getInt("missing", 7), 7);
    EXPECT_FALSE(s.hasKey("missing"));

    // Another type than stored reads like an absent key, but the key does exist.
    EXPECT_EQ(s.getFloat("n", -1.f), -1.f);
    EXPECT_EQ(s.getString("n", "d"), "d");
    EXPECT_EQ(s.getInt("f", 9), 9);
    // With no fallback given, a mismatched type yields the same 0 as an absent key.
    EXPECT_EQ(s.getInt("s"), 0);
    EXPECT_TRUE(s.hasKey("n") && s.hasKey("f") && s.hasKey("s"));

    // A write of another type replaces the value and its type.
    s.setString("n", "now text");
    EXPECT_EQ(s.getInt("n", 3), 3);
    EXPECT_EQ(s.getString("n"), "now text");
    // Still the keys n, f and s: turning n from an integer into text replaced its entry instead of
    // adding one.
    EXPECT_EQ(s.size(), 3u);
}

TEST(Store, KeysAreCaseSensitive) {
    Store s;
    s.setInt("gamesStarted", 1);
    s.setInt("gamesstarted", 2);
    s.setInt("GAMESSTARTED", 3);
    EXPECT_EQ(s.getInt("gamesStarted"), 1);
    EXPECT_EQ(s.getInt("gamesstarted"), 2);
    EXPECT_EQ(s.getInt("GAMESSTARTED"), 3);
    EXPECT_FALSE(s.hasKey("GamesStarted"));
}

TEST(Store, AddingStopsAtTheIntegerRangeInsteadOfWrapping) {
    Store s;
    constexpr int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(s.addInt("currency", 25), 25);  // absent reads as 0
    // Only 10 is left below the limit, so adding 25 would overshoot by 15. The call must return
    // the clamped value. The negative case below is the mirror image: bottom + 1 minus 5 would
    // land 4 under the range.
    s.setInt("currency", top - 10);
    EXPECT_EQ(s.addInt("currency", 25), top);
    s.setInt("currency", bottom + 1);
    EXPECT_EQ(s.addInt("currency", -5), bottom);
    s.setString("name", "x");
    EXPECT_EQ(s.addInt("name", 3), 3);  // another type reads as 0 and becomes an integer
    EXPECT_EQ(s.getInt("name"), 3);
}

TEST(Store, DeleteKeyAndDeleteAll) {
    Store s;
    s.setInt("a", 1);
    s.setInt("b", 2);
    s.deleteKey("a");
    // Deleting a key that was never stored must leave the rest alone, which the size of 1 below
    // confirms.
    s.deleteKey("never there");
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_EQ(s.getInt("a", -5), -5);
    EXPECT_EQ(s.size(), 1u);

    // Reset: everything goes, then the balance is written in the same frame.
    s.setInt("a", 4);
    // Here a and b are writes that no commit has carried yet. The wipe has to drop them too, yet
    // must not swallow the currency written after it in the same frame.
    s.deleteAll();
    s.setInt("currency", 30000);
    FrameCommit::run(s);
    ASSERT_EQ(s.entries().size(), 1u);
    EXPECT_EQ(s.entries()[0].key, "currency");
    EXPECT_EQ(s.getInt("currency"), 30000);
    EXPECT_FALSE(s.hasKey("a") || s.hasKey("b"));
}

TEST(Store, RevisionMovesOnlyWhenSomethingChanged) {
    Store s;
    std::uint64_t r = s.revision();
    // Compares with the last revision seen and then takes the current one, so each call judges
    // just the writes since the call before it. Leaving out a check would make the next one cover
    // two writes.
    auto changed = [&] { bool c = s.revision() != r; r = s.revision(); return c; };

    s.setInt("a", 1);      EXPECT_TRUE(changed());
    s.setInt("a", 1);      EXPECT_FALSE(changed());
    s.setFloat("a", 1.f);  EXPECT_TRUE(changed()) << "same number, other type";
    // The key z already reads as 0 while absent, but storing that 0 creates the key, and that
    // counts as a change.
    s.setFloat("z", 0.f);  EXPECT_TRUE(changed());
    s.setFloat("z", -0.f); EXPECT_TRUE(changed()) << "floats compare by bits";
    s.setString("t", "");  EXPECT_TRUE(changed()) << "an empty string is still a new key";
    s.setString("t", "");  EXPECT_FALSE(changed());
    s.deleteKey("nope");   EXPECT_FALSE(changed());
    s.deleteKey("t");      EXPECT_TRUE(changed());
    // At this point a and z are still stored, so the first wipe changes something. The second
    // finds an empty store and must leave the revision alone.
    s.deleteAll();         EXPECT_TRUE(changed());
    s.deleteAll();         EXPECT_FALSE(changed());
}

TEST(Store, TellsWellFormedUtf8FromAnythingElse) {
    struct Case {
        const char* bytes;
        bool utf8;
    };
    // The bad cases are picked one per rule: 0xe1 opens a three-byte sequence that never follows,
    // c0 af spells "/" in two bytes where one is enough, ed a0 80 would be U+D800, and f4 90 80 80
    // would be U+110000, one past the last code point.
    for (Case c : {Case{"", true}, Case{"Alpha", true}, Case{"\xc3\xa9t\xc3\xa9", true}, Case{"\xf0\x9f\x9a\x80", true},
                   Case{"\xff", false}, Case{"Alph\xe1", false}, Case{"\xc0\xaf", false} /* overlong */,
                   Case{"\xed\xa0\x80", false} /* surrogate */, Case{"\xf4\x90\x80\x80", false} /* past U+10FFFF */,
                   Case{"\xe2\x82", false} /* cut short */})
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(Store, EntriesAreSortedByKeyWithTypes) {
    Store s;
    s.setString("b", "two");
    s.setFloat("C", 0.5f);
    s.setInt("a", 1);
    // Written and deleted again before the listing, so a deleted key that still took up a place
    // would make the size 4.
    s.setInt("gone", 1);
    s.deleteKey("gone");
    std::vector<StoreEntry> e = s.entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].key, "C");  // byte order: upper case first
    EXPECT_EQ(e[0].value, StoreValue::ofFloat(0.5f));
    EXPECT_EQ(e[1].key, "a");
    EXPECT_EQ(e[1].value, StoreValue::ofInt(1));
    EXPECT_EQ(e[2].key, "b");
    EXPECT_EQ(e[2].value, StoreValue::ofString("two"));
}

// ---------------------------------------------------------------- commits, through a spy

struct Commit {
    bool deleteAll = false;
    bool durable = false;
    // Sorted by key, so a test can compare the whole set whatever order the store hands its
    // changes over in.
    std::map<std::string, StoreValue> upserts;
    std::vector<std::string> deletes;
};

// What the backend saw, kept outside it because the store owns and destroys the backend. A test
// can therefore still read the commit made while the store was being destroyed. Tests also steer
// the backend from here, through failuresLeft and takenOver.
struct SpyLog {
    std::vector<Commit> commits;
    int attempts = 0;
    int failuresLeft = 0;
    bool takenOver = false;
};

// Stands in for the database: it hands out the given entries, records each successful commit as
// owned copies, and fails or reports a takeover when the log says so. It keeps a reference to the
// log, which must outlive it.
class SpyBackend : public StoreBackend {
public:
    SpyBackend(SpyLog& log, std::vector<StoreEntry> initial) : log_(log), initial_(std::move(initial)) {}
    // Moves the entries out, so they can be loaded once per backend.
    std::vector<StoreEntry> load() override { return std::move(initial_); }
    bool commit(const StoreChanges& c, bool durable, std::string& error) override {
        // Counted before the failure check, so attempts includes refused commits, while commits
        // holds just the accepted ones.
        ++log_.attempts;
        if (log_.failuresLeft > 0) {
            --log_.failuresLeft;
            error = "disk full";
            return false;
        }
        Commit k;
        k.deleteAll = c.deleteAll;
        k.durable = durable;
        // emplace reports false for a key already present, so this also checks that one commit
        // never carries the same key twice.
        for (const auto& u : c.upserts) EXPECT_TRUE(k.upserts.emplace(std::string(u.key), *u.value).second);
        for (std::string_view d : c.deletes) k.deletes.emplace_back(d);
        log_.commits.push_back(std::move(k));
        return true;
    }

    // The reason is filled in only when the answer is true; the store is expected to pass it on to
    // its log.
    bool takenOver(std::string& why) override {
        if (log_.takenOver) why = "another tab took the record over";
        return log_.takenOver;
    }

private:
    SpyLog& log_;
    std::vector<StoreEntry> initial_;
};

// Member order matters: store is declared last and so destroyed first. Its destructor may still
// commit into spy and write to lines, which have to be alive then.
struct SpyStore : ::testing::Test {
    SpyLog spy;
    std::vector<std::string> lines;
    std::unique_ptr<Store> store;

    // Replaces any store already open. The old one is destroyed by the assignment and would flush
    // into the same spy, so a test that reopens with initial entries should do it before writing
    // anything.
    void open(std::vector<StoreEntry> initial = {}) {
        store = std::make_unique<Store>(std::make_unique<SpyBackend>(spy, std::move(initial)),
                                        [this](const std::string& l) { lines.push_back(l); });
    }
    void SetUp() override { open(); }
};

TEST_F(SpyStore, OneTransactionPerFrameHoldingTheLatestValues) {
    store->setInt("score", 1);
    store->setInt("score", 2);
    store->setString("name", "Beta");
    store->setFloat("InputScaling", 1.5f);
    EXPECT_TRUE(spy.commits.empty()) << "writes must not reach the backend before the frame ends";
    EXPECT_TRUE(store->pending());

    FrameCommit::run(*store);
    ASSERT_EQ(spy.commits.size(), 1u);
    const Commit& c = spy.commits[0];
    EXPECT_FALSE(c.deleteAll || c.durable);
    EXPECT_TRUE(c.deletes.empty());
    EXPECT_EQ(c.upserts, (std::map<std::string, StoreValue>{{"score", StoreValue::ofInt(2)},
                                                           {"name", StoreValue::ofString("Beta")},
                                                           {"InputScaling", StoreValue::ofFloat(1.5f)}}));
    EXPECT_FALSE(store->pending());

    // Quiet frames, and rewriting a value that is already stored, cost no commit.
    FrameCommit::run(*store);
    // The score is 2 already, so this leaves nothing to commit and attempts stays at 1.
    store->setInt("score", 2);
    FrameCommit::run(*store);
    EXPECT_EQ(spy.attempts, 1);

    // Only what changed since the last commit goes out.
    store->setInt("score", 3);
    store->deleteKey("name");
    FrameCommit::run(*store);
    ASSERT_EQ(spy.commits.size(), 2u);
    EXPECT_EQ(spy.commits[1].upserts, (std::map<std::string, StoreValue>{{"score", StoreValue::ofInt(3)}}));
    EXPECT_EQ(spy.commits[1].deletes, std::vector<std::string>{"name"});
}

TEST_F(SpyStore, DeleteAllThenWritesCommitAsOneWipeAndUpserts) {
    open({{"Alpha", StoreValue::ofInt(1)}, {"currency", StoreValue::ofInt(12)}});
    EXPECT_EQ(store->getInt("currency"), 12);
    // This pending write is overtaken by the wipe that follows, so Alpha must show up neither as
    // an upsert nor as a separate delete.
    store->setInt("Alpha", 5);
    store->deleteAll();
    store->setInt("currency", 30000);
    FrameCommit::run(*store);
    ASSERT_EQ(spy.commits.size(), 1u);
    EXPECT_TRUE(spy.commits[0].deleteAll);
    EXPECT_TRUE(spy.commits[0].deletes.empty());
    EXPECT_EQ(spy.commits[0].upserts, (std::map<std::string, StoreValue>{{"currency", StoreValue::ofInt(30000)}}));
}

TEST_F(SpyStore, FailedCommitKeepsChangesAndRetriesNextFrame) {
    store->setInt("highscore", 100);
    // Three refusals: one in the next frame and two after the further writes. The fourth run
    // succeeds and has to carry everything merged: the wipe and highscore 120, with the earlier
    // 100 and hightime 60 gone because the wipe came after them.
    spy.failuresLeft = 3;
    EXPECT_FALSE(FrameCommit::run(*store));
    EXPECT_TRUE(store->lastCommitFailed());
    EXPECT_EQ(store->lastError(), "disk full");
    EXPECT_TRUE(store->pending());

    store->setInt("hightime", 60);
    store->deleteAll();  // pending wipe survives failures as well
    store->setInt("highscore", 120);
    EXPECT_FALSE(FrameCommit::run(*store));
    EXPECT_FALSE(FrameCommit::run(*store));
    ASSERT_EQ(lines.size(), 1u) << "a run of failures is reported once";
    EXPECT_NE(lines[0].find("disk full"), std::string::npos);

    EXPECT_TRUE(FrameCommit::run(*store));
    EXPECT_FALSE(store->lastCommitFailed());
    EXPECT_EQ(store->lastError(), "");
    ASSERT_EQ(spy.commits.size(), 1u);
    EXPECT_TRUE(spy.commits[0].deleteAll);
    EXPECT_EQ(spy.commits[0].upserts, (std::map<std::string, StoreValue>{{"highscore", StoreValue::ofInt(120)}}));
    EXPECT_EQ(lines.size(), 2u) << "recovery is reported";
    EXPECT_FALSE(store->pending());
}

// Another copy taking the record over: from the next frame nothing more is written, the
// game plays on with what it has, and the player is told.
TEST_F(SpyStore, ARecordTakenOverElsewhereIsNoLongerWritten) {
    store->setInt("currency", 5);
    ASSERT_TRUE(FrameCommit::run(*store));
    spy.takenOver = true;
    store->setInt("currency", 6);
    // Both calls report success although nothing is written: attempts stays at 1, from the commit
    // before the takeover. Having given the record up is not treated as a failed commit that needs
    // a retry.
    EXPECT_TRUE(FrameCommit::run(*store));
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(spy.attempts, 1);
    EXPECT_TRUE(store->heldElsewhere());
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(store->getInt("currency"), 6);
    EXPECT_EQ(store->playerNotice(), "The game is open elsewhere - progress will not be saved");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("another tab took the record over"), std::string::npos) << lines[0];
}

TEST_F(SpyStore, FlushIsDurableAndTheStoreFlushesOnDestruction) {
    store->setInt("MY_REWARD_KEY", 5);
    FrameCommit::run(*store);
    store->flush();  // nothing pending, but the frame commit is not durable yet
    store->flush();  // now nothing to do
    ASSERT_EQ(spy.commits.size(), 2u);
    EXPECT_FALSE(spy.commits[0].durable);
    EXPECT_TRUE(spy.commits[1].durable);
    // The second commit has no changes of its own; it exists to make the earlier frame's commit
    // durable.
    EXPECT_TRUE(spy.commits[1].upserts.empty());

    store->setInt("MY_REWARD_KEY", 10);
    // Destroying the store with a write pending must send it out as a durable commit, without a
    // frame or an explicit flush.
    store.reset();
    ASSERT_EQ(spy.commits.size(), 3u);
    EXPECT_TRUE(spy.commits[2].durable);
    EXPECT_EQ(spy.commits[2].upserts.at("MY_REWARD_KEY"), StoreValue::ofInt(10));
}

// ---------------------------------------------------------------- the SQLite file

struct Sql {
    // A separate connection to the same file, so it sees what was committed and not what the store
    // holds in memory. Opening a path that does not exist creates the database, which the damage
    // makers below rely on.
    sqlite3* db = nullptr;
    explicit Sql(const fs::path& p) { EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK); }
    ~Sql() { sqlite3_close(db); }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Returns the first column of the first row, or -1 when the statement fails to prepare or
    // gives no row. A count of 0 thus differs from a missing table, but a NULL reads as 0.
    long long scalar(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        // Runs on each path: finalizing a null statement does nothing, and a statement left open
        // would keep sqlite3_close from closing the connection.
        sqlite3_finalize(s);
        return v;
    }
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before this returns.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test its own temporary folder, with the record two levels below it, and collects the
// store's log lines.
struct StoreFile : ::testing::Test {
    fs::path dir;
    fs::path db;
    std::vector<std::string> lines;

    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and tmpl
        // holds the real path afterwards.
        std::string tmpl = (fs::path(::testing::TempDir()) / "store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = fs::path(tmpl) / "nested" / "vorsilt";  // openSqlite creates the folders
        db = dir / "record.db";
    }
    // Two levels up from nested/vorsilt is the folder mkdtemp made, so everything the test created
    // goes with it.
    void TearDown() override { fs::remove_all(dir.parent_path().parent_path()); }

    std::unique_ptr<Store> open() {
        auto s = Store::openSqlite(dir.string(), [this](const std::string& l) { lines.push_back(l); });
        EXPECT_NE(s, nullptr);
        return s;
    }
    bool logged(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(StoreFile, EveryKindOfValueSurvivesReopen) {
    const float nanWithPayload = bitsFloat(0x7fc12345u);
    // Values and keys that a careless round trip would lose. "with nul" passes its length of 3,
    // since a plain C string would end after the a. Alpha and alpha must stay two rows, the empty
    // key is a real key, and the quoted SQL must be stored as mere text.
    const std::vector<StoreEntry> values = {
        {"int min", StoreValue::ofInt(std::numeric_limits<std::int32_t>::min())},
        {"int max", StoreValue::ofInt(std::numeric_limits<std::int32_t>::max())},
        {"negative", StoreValue::ofInt(-1)},
        {"tenth", StoreValue::ofFloat(0.1f)},
        {"negative zero", StoreValue::ofFloat(-0.f)},
        {"whole float", StoreValue::ofFloat(3.f)},
        {"denormal", StoreValue::ofFloat(std::numeric_limits<float>::denorm_min())},
        {"infinity", StoreValue::ofFloat(-std::numeric_limits<float>::infinity())},
        {"nan", StoreValue::ofFloat(nanWithPayload)},
        {"empty", StoreValue::ofString("")},
        {"unicode", StoreValue::ofString("Omicron \xc3\xa9\xe2\x9c\x93 \xf0\x9f\x9a\x80")},
        {"with nul", StoreValue::ofString(std::string("a\0b", 3))},
        {"Alpha", StoreValue::ofInt(1)},
        {"alpha", StoreValue::ofInt(2)},
        {"'; DROP TABLE record; --", StoreValue::ofString("\"); DELETE FROM record; --")},
        {"", StoreValue::ofInt(42)},
        {"\xe2\x98\x85 key", StoreValue::ofFloat(1.5f)},
    };
    {
        auto s = open();
        ASSERT_TRUE(s->persistent());
        for (const StoreEntry& e : values) {
            switch (e.value.type) {
                case StoreType::Int: s->setInt(e.key, e.value.i); break;
                case StoreType::Float: s->setFloat(e.key, e.value.f); break;
                case StoreType::String: s->setString(e.key, e.value.s); break;
            }
        }
        ASSERT_TRUE(FrameCommit::run(*s));
    }
    // The first store was destroyed at the end of its block, so these values come from the file
    // and not from memory.
    auto s = open();
    EXPECT_TRUE(lines.empty()) << lines.front();
    ASSERT_EQ(s->size(), values.size());
    for (const StoreEntry& e : values) {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(s->hasKey(e.key));
        switch (e.value.type) {
            // The fallbacks differ from each stored value of their type, so a value that was lost
            // or changed type cannot pass by accident. Floats are compared by bits because NaN
            // never equals itself and -0 equals 0.
            case StoreType::Int: EXPECT_EQ(s->getInt(e.key, 7), e.value.i); break;
            case StoreType::Float: EXPECT_EQ(floatBits(s->getFloat(e.key, 7.f)), floatBits(e.value.f)); break;
            case StoreType::String: EXPECT_EQ(s->getString(e.key, "?"), e.value.s); break;
        }
    }
    Sql sql(db);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record"), long(values.size())) << "the table is intact";
}

TEST_F(StoreFile, NothingReachesTheFileBeforeTheFrameCommits) {
    auto s = open();
    s->setInt("gamesStarted", 1);
    s->setInt("Beta", 1);
    Sql sql(db);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record"), 0);
    FrameCommit::run(*s);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record"), 2);
    s->deleteKey("Beta");
    FrameCommit::run(*s);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record WHERE key = 'Beta'"), 0);
    s->deleteAll();
    s->setInt("currency", 30000);
    s->flush();
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record"), 1);
    EXPECT_EQ(sql.scalar("SELECT ivalue FROM record WHERE key = 'currency'"), 30000);
}

TEST_F(StoreFile, UsesWriteAheadLogging) {
    // The temporary store is gone by the end of this line. WAL mode is recorded in the database
    // file, so a new connection reports it too.
    FrameCommit::run(*open());
    Sql sql(db);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql.db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
}

TEST_F(StoreFile, LockedFileKeepsChangesPendingUntilItFrees) {
    auto s = open();
    s->setInt("highscore", 500);
    Sql other(db);
    // Takes SQLite's write lock, so the store cannot commit until the ROLLBACK. Both failed frames
    // together may log one line.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);

    EXPECT_FALSE(FrameCommit::run(*s));
    EXPECT_TRUE(s->lastCommitFailed());
    EXPECT_TRUE(s->pending());
    s->setInt("hightime", 61);
    EXPECT_FALSE(FrameCommit::run(*s));
    EXPECT_EQ(lines.size(), 1u);

    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    EXPECT_TRUE(FrameCommit::run(*s));
    EXPECT_FALSE(s->lastCommitFailed());
    s.reset();
    auto again = open();
    EXPECT_EQ(again->getInt("highscore"), 500);
    EXPECT_EQ(again->getInt("hightime"), 61);
}

// One way to spoil a record. make gets the path of the record, whose folder must already exist.
struct Damage {
    const char* name;
    void (*make)(const fs::path& db);
};

void garbage(const fs::path& db) { writeAll(db, std::string("not a record\x01\x02\xff", 15) + std::string(5000, 'x')); }

// A sound SQLite database that has no table named record; the next maker has the table but with
// other columns. Both open without trouble, so the store has to look at the schema to turn them
// down.
void foreignTable(const fs::path& db) {
    Sql sql(db);
    sql.exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1);");
}

void wrongColumns(const fs::path& db) {
    Sql sql(db);
    sql.exec("CREATE TABLE record(k TEXT, v INTEGER)");
}

// A real record with its table's pages overwritten.
void brokenPages(const fs::path& db) {
    {
        // The inner block closes the store before the file is read, so the rows have moved from
        // the log into the main file. 400 rows of 40 characters are enough to pass the three pages
        // asserted below.
        auto s = Store::openSqlite(db.parent_path().string(), [](const std::string&) {});
        for (int i = 0; i < 400; ++i) s->setString("key" + std::to_string(i), std::string(40, 'v'));
    }
    std::string bytes = readAll(db);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // The first 4096 bytes stay as they were, header included, so the file still looks like a
    // database at its start. The pattern varies by position: byte 4096 becomes 0xa5 and byte 4097
    // becomes 0xba.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = char(0xa5 ^ (i * 31));
    writeAll(db, bytes);
}

TEST_F(StoreFile, DamagedFilesAreMovedAsideAndAFreshRecordStarts) {
    const Damage kinds[] = {
        {"garbage", garbage},
        {"foreign table", foreignTable},
        {"wrong columns", wrongColumns},
        {"broken pages", brokenPages},
    };
    // Files moved aside stay in the folder from one round to the next, so the expected number
    // grows from 1 to 4.
    int n = 0;
    for (const Damage& d : kinds) {
        SCOPED_TRACE(d.name);
        fs::create_directories(dir);
        d.make(db);
        ASSERT_TRUE(fs::exists(db));
        const std::string before = readAll(db);
        lines.clear();

        auto s = open();
        ++n;
        const fs::path aside = dir / ("record.db.damaged-" + std::to_string(n));
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(readAll(aside), before) << "moved, not changed";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(logged(aside.string())) << lines[0];
        EXPECT_TRUE(s->persistent());
        EXPECT_EQ(s->size(), 0u);

        s->setInt("Alpha", 1);
        s.reset();
        EXPECT_EQ(open()->getInt("Alpha"), 1) << "the fresh record works";
        // Clears the fresh record and its side files, so the next maker starts without a database.
        // fs::remove just returns false for a file that is not there.
        fs::remove(db);
        fs::remove(dir / "record.db-wal");
        fs::remove(dir / "record.db-shm");
    }
}

TEST_F(StoreFile, DamagedFileTakesItsWalAlongAndSkipsTakenNumbers) {
    fs::create_directories(dir);
    writeAll(dir / "record.db.damaged-1", "older");
    garbage(db);
    // The log must move with its database: left behind, it would lie beside the fresh record under
    // the very name SQLite uses for that record's log.
    writeAll(dir / "record.db-wal", "its log");
    auto s = open();
    EXPECT_EQ(readAll(dir / "record.db.damaged-1"), "older");
    EXPECT_TRUE(fs::exists(dir / "record.db.damaged-2"));
    EXPECT_EQ(readAll(dir / "record.db.damaged-2-wal"), "its log");
    EXPECT_TRUE(s->persistent());
}

TEST_F(StoreFile, UnreadableRowsAreKeptAsideAndNeverOverwritten) {
    // Opening and closing once creates the table, so that rows can be planted by hand.
    open().reset();
    {
        Sql sql(db);
        // Four of these six rows are unusable: type 9, an integer above the 32-bit limit of
        // 2147483647, a string without text, and a blob key whose bytes spell "good". In the
        // edited row, 1065353216 is the bit pattern of 1.0f and disagrees with the 2.5 beside it.
        ASSERT_EQ(sql.exec("INSERT INTO record VALUES('good', 1, 7, NULL, NULL);"
                           "INSERT INTO record VALUES('odd type', 9, 1, NULL, NULL);"
                           "INSERT INTO record VALUES('currency', 1, 5000000000, NULL, NULL);"
                           "INSERT INTO record VALUES('no text', 3, NULL, NULL, NULL);"
                           "INSERT INTO record VALUES(x'676f6f64', 1, 99, NULL, NULL);"
                           "INSERT INTO record VALUES('edited', 2, 1065353216, 2.5, NULL);"),
                  SQLITE_OK);
    }
    auto s = open();
    EXPECT_EQ(s->getInt("good"), 7) << "the text key wins over a blob of the same bytes";
    EXPECT_EQ(s->getFloat("edited"), 2.5f) << "a hand-edited value beats stale bits";
    EXPECT_FALSE(s->hasKey("odd type") || s->hasKey("currency") || s->hasKey("no text"));
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_TRUE(logged("\"odd type\"") && logged("unknown type (9)") && logged("key that is not text"));
    EXPECT_TRUE(logged("kept untouched in the table record_aside"));
    EXPECT_FALSE(fs::exists(dir / "record.db.damaged-1")) << "one bad row does not condemn the file";

    // The game writes the key again; what the unreadable row held is still there, as it was.
    s->setInt("currency", 24);
    s->flush();
    s.reset();
    lines.clear();
    // A second opening must find nothing left to move, or the aside table would gain copies and
    // the log would repeat itself.
    open().reset();
    EXPECT_TRUE(lines.empty()) << "kept aside once, not reported again: " << (lines.empty() ? "" : lines[0]);
    Sql sql(db);
    EXPECT_EQ(sql.scalar("SELECT ivalue FROM record WHERE key = 'currency'"), 24);
    EXPECT_EQ(sql.scalar("SELECT ivalue FROM record_aside WHERE key = 'currency'"), 5000000000LL);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record_aside"), 4);
    EXPECT_EQ(sql.scalar("SELECT ivalue FROM record_aside WHERE typeof(key) = 'blob'"), 99);
}

// Text that is not UTF-8 would stop the game where it goes into JSON: it is kept aside as
// it was read, like any row the game cannot use, and the rest plays.
TEST_F(StoreFile, TextThatIsNotUtf8IsKeptAsideAsItWasRead) {
    open().reset();
    {
        Sql sql(db);
        // The casts put raw bytes into text columns without a check by SQLite: 416c7068ff is
        // "Alph" followed by a stray 0xff, and 6b6579ff is "key" followed by the same byte.
        ASSERT_EQ(sql.exec("INSERT INTO record VALUES('shipskin', 3, NULL, NULL, CAST(x'416c7068ff' AS TEXT));"
                           "INSERT INTO record VALUES('theme', 3, NULL, NULL, CAST(x'c0af' AS TEXT));"
                           "INSERT INTO record VALUES(CAST(x'6b6579ff' AS TEXT), 1, 3, NULL, NULL);"
                           "INSERT INTO record VALUES('menuPanel', 3, NULL, NULL, 'Shop \xc3\xa9');"),
                  SQLITE_OK);
    }
    auto s = open();
    EXPECT_FALSE(s->hasKey("shipskin") || s->hasKey("theme"));
    EXPECT_EQ(s->getString("menuPanel"), "Shop \xc3\xa9");
    EXPECT_EQ(s->size(), 1u);
    EXPECT_TRUE(logged("\"shipskin\", which holds text that is not UTF-8"));
    // The log shows the bad byte as a written-out escape, a backslash and xff, so the message
    // itself stays readable text.
    EXPECT_TRUE(logged("\"key\\xff\", which has a key that is not UTF-8 text"));
    for (const StoreEntry& e : s->entries()) EXPECT_TRUE(isUtf8(e.key) && isUtf8(e.value.s)) << e.key;
    s.reset();
    Sql sql(db);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record_aside"), 3);
    EXPECT_EQ(sql.scalar("SELECT count(*) FROM record_aside WHERE svalue = CAST(x'416c7068ff' AS TEXT)"), 1);
}

TEST_F(StoreFile, UnusableFolderFallsBackToMemory) {
    fs::create_directories(dir.parent_path());
    // A plain file sits where the folder should be, so the folder cannot be created. The store
    // must work from memory, report commits as successful and leave that file unchanged.
    writeAll(dir, "a file where the folder should be");
    auto s = open();
    EXPECT_FALSE(s->persistent());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(logged("will not be kept"));
    s->setInt("a", 1);
    EXPECT_TRUE(FrameCommit::run(*s));
    EXPECT_EQ(s->getInt("a"), 1);
    EXPECT_EQ(readAll(dir), "a file where the folder should be");
}

TEST(StoreDefaultDir, FollowsXdgThenHome) {
    struct Env {
        const char* name;
        std::string saved;
        bool had;
        // Copies the value because the pointer from getenv may stop being valid once setenv
        // changes the variable. The destructor puts back the old value, or unsets a variable that
        // was not set before, so later tests see the environment unchanged.
        explicit Env(const char* n) : name(n), had(getenv(n) != nullptr) { if (had) saved = getenv(n); }
        ~Env() { if (had) setenv(name, saved.c_str(), 1); else unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    setenv("HOME", "/home/pilot", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Store::defaultRecordDir(), "/data/vorsilt");
    // A relative XDG path does not count, so the result is the same as with the variable unset.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Store::defaultRecordDir(), "/home/pilot/.local/share/vorsilt");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store::defaultRecordDir(), "/home/pilot/.local/share/vorsilt");
    unsetenv("HOME");
    // With neither variable to go by there is no folder to name, and the result is an empty
    // string.
    EXPECT_EQ(Store::defaultRecordDir(), "");
}

}  // namespace
}  // namespace engine
