// Desktop backend of the persistent record: one SQLite file in WAL mode.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/bits.h"
#include "platform/hex.h"
#include "platform/store.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours ("VRST"), so a foreign database is never mistaken for a record.
constexpr int kApplicationId = 0x56525354;
// Past this many, unreadable rows are only counted.
constexpr int kMaxRowReports = 8;
// The record is a few pages; SQLite's own default (1000 pages, 4 MB) lets the log grow
// hundreds of times past it, and a commit that cannot grow the log on a nearly full disk
// fails. The log is checkpointed once it holds as many pages as the record itself (never
// fewer than kMinCheckpointPages), so it stays about the record's size: 16 to 25 KB for
// an 8 KB record. After a checkpoint the log is reused from its start, keeping the space
// it has; it is cut back to kLogSizeLimit when a burst made it larger.
constexpr int kMinCheckpointPages = 4;
constexpr int kMaxCheckpointPages = 256;
constexpr int kLogSizeLimit = 64 * 1024;
// Unreadable rows are moved here, as they were, and never written again by the game.
constexpr const char* kAsideTable = "record_aside";

// Keys can hold anything; a report stays on one line.
std::string oneLineQuoted(std::string_view s) {
    // Bytes that are not UTF-8 are shown as numbers too: reports go into JSON (`record show --json`).
    return quotedOneLine(s, isUtf8(s));
}

// The file's own fault, as opposed to the machine's (locks, I/O, memory, permissions).
// Our statements are fixed, so a plain SQL error while reading means the file holds
// something no record holds (an unsupported schema format, say).
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT || rc == SQLITE_ERROR ||
           rc == SQLITE_SCHEMA || rc == SQLITE_MISMATCH || rc == SQLITE_RANGE || rc == SQLITE_TOOBIG;
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

struct DbDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbDeleter>;

// Why opening stopped; `damage` says the file itself is at fault.
struct OpenFailure {
    int rc = SQLITE_OK;
    std::string reason;
    bool damage() const { return isDamage(rc); }
};

// The lock that makes one process the owner of a record folder. flock belongs to the
// open file, so it lasts as long as this descriptor, whatever else the process opens or
// closes; O_CLOEXEC keeps it from the programs the game starts (replay checks).
class FolderLock {
public:
    enum class State { Held, Busy, None };
    FolderLock() = default;
    FolderLock(FolderLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    FolderLock& operator=(FolderLock&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // None: no lock file can be made or opened (a read-only folder), so there is nothing
    // to own; the record there cannot be written either.
    State take(const fs::path& dir) {
        const std::string path = (dir / "record.lock").string();
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return State::None;
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? State::Busy : State::None;
        }
        fd_ = fd;
        return State::Held;
    }

private:
    int fd_ = -1;
};

class SqliteBackend final : public StoreBackend {
public:
    // ReadOnly changes nothing on disk: no folders, no files, no pragmas, no moves.
    enum class Mode { ReadWrite, ReadOnly };
    // ReadOnly status: the file is a record, but it cannot be written.
    enum class Status { Ok, Damaged, ReadOnly, Unavailable };
    struct Opened {
        std::unique_ptr<SqliteBackend> backend;
        Status status = Status::Unavailable;
        std::string reason;
        std::vector<std::string> notes;  // one-line reports for the log
    };

    static Opened open(const std::string& path, Mode mode);

    std::vector<StoreEntry> load() override { return std::move(loaded_); }
    bool commit(const StoreChanges& changes, bool durable, std::string& error) override;
    bool lost(std::string& what) override;
    void keep(FolderLock lock) { lock_ = std::move(lock); }

private:
    struct ValueDeleter {
        void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
    };
    using Value = std::unique_ptr<sqlite3_value, ValueDeleter>;

    SqliteBackend(Db db, std::string path) : db_(std::move(db)), path_(std::move(path)) {}

    // Each step throws nothing; failures come back as OpenFailure with the SQLite code.
    bool exec(const char* sql, OpenFailure& fail);
    bool prepare(const char* sql, Stmt& out, OpenFailure& fail);
    bool validate(OpenFailure& fail);
    bool setUp(OpenFailure& fail);
    bool prepareAll(OpenFailure& fail);
    bool readRows(bool keptAside, std::vector<std::string>& notes, OpenFailure& fail);
    bool keepAside(OpenFailure& fail);
    OpenFailure failure(int rc, const std::string& what) const;
    bool reopen(std::string& error);
    void remember();

    bool run(sqlite3_stmt* s, std::string& error);
    bool apply(const StoreChanges& changes, std::string& error);
    bool syncLog(std::string& error);

    Db db_;
    std::string path_;
    Stmt begin_, commit_, rollback_, upsert_, remove_, wipe_;
    std::vector<StoreEntry> loaded_;
    std::vector<Value> unreadable_;  // keys of the rows readRows could not use
    // The file as it was opened, to notice it being deleted or replaced.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool reopen_ = false;
    FolderLock lock_;  // released when the store closes the record
};

OpenFailure SqliteBackend::failure(int rc, const std::string& what) const {
    OpenFailure f;
    f.rc = rc;
    f.reason = what + ": " + sqlite3_errmsg(db_.get());
    return f;
}

bool SqliteBackend::exec(const char* sql, OpenFailure& fail) {
    int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) { fail = failure(rc, sql); return false; }
    return true;
}

bool SqliteBackend::prepare(const char* sql, Stmt& out, OpenFailure& fail) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    out.reset(s);
    if (rc != SQLITE_OK) { fail = failure(rc, sql); return false; }
    return true;
}

// Read-only checks first: nothing is written into a file that may have to be moved aside.
bool SqliteBackend::validate(OpenFailure& fail) {
    Stmt s;
    if (!prepare("PRAGMA integrity_check", s, fail)) return false;
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) { fail = failure(rc, "integrity check"); return false; }
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    if (!verdict || std::strcmp(verdict, "ok") != 0) {
        fail.rc = SQLITE_CORRUPT;
        fail.reason = std::string("integrity check failed: ") + (verdict ? verdict : "no verdict");
        return false;
    }
    s.reset();

    if (!prepare("PRAGMA application_id", s, fail)) return false;
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) { fail = failure(rc, "PRAGMA application_id"); return false; }
    int appId = sqlite3_column_int(s.get(), 0);
    if (appId != 0 && appId != kApplicationId) {
        fail.rc = SQLITE_FORMAT;
        fail.reason = "a database of another program (application id " + std::to_string(appId) + ")";
        return false;
    }
    s.reset();

    if (!prepare("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", s, fail))
        return false;
    bool anyObject = false, haveTable = false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        anyObject = true;
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        if (name && std::strcmp(name, "record") == 0) haveTable = true;
    }
    if (rc != SQLITE_DONE) { fail = failure(rc, "reading the schema"); return false; }
    s.reset();
    if (!haveTable) {
        if (!anyObject) return true;  // empty database: a fresh record
        fail.rc = SQLITE_FORMAT;
        fail.reason = "a database without a record table";
        return false;
    }

    // Extra columns are tolerated; ours must be there, with the key as the only primary key.
    if (!prepare("PRAGMA table_info(record)", s, fail)) return false;
    static const char* const wanted[] = {"key", "type", "ivalue", "fvalue", "svalue"};
    unsigned found = 0;
    int pkColumns = 0;
    bool keyIsPk = false;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
        int pk = sqlite3_column_int(s.get(), 5);
        if (pk > 0) ++pkColumns;
        for (unsigned i = 0; name && i < 5; ++i) {
            if (std::strcmp(name, wanted[i]) != 0) continue;
            found |= 1u << i;
            if (i == 0 && pk > 0) keyIsPk = true;
        }
    }
    if (rc != SQLITE_DONE) { fail = failure(rc, "reading the record table"); return false; }
    if (found != 0x1f || !keyIsPk || pkColumns != 1) {
        fail.rc = SQLITE_FORMAT;
        fail.reason = "the record table has other columns than a record";
        return false;
    }
    return true;
}

// Everything that writes while opening, once the file is known to be a record.
bool SqliteBackend::setUp(OpenFailure& fail) {
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit);
    if (!(exec("PRAGMA journal_mode=WAL", fail) && exec("PRAGMA synchronous=NORMAL", fail) &&
          exec(limit.c_str(), fail) &&
          exec("CREATE TABLE IF NOT EXISTS record(\"key\" TEXT PRIMARY KEY NOT NULL, "
               "type INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT) WITHOUT ROWID",
               fail) &&
          exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), fail) && prepareAll(fail)))
        return false;
    Stmt pages;
    if (!prepare("PRAGMA page_count", pages, fail)) return false;
    const int count = sqlite3_step(pages.get()) == SQLITE_ROW ? sqlite3_column_int(pages.get(), 0) : 0;
    sqlite3_wal_autocheckpoint(db_.get(), std::clamp(count, kMinCheckpointPages, kMaxCheckpointPages));
    return true;
}

bool SqliteBackend::prepareAll(OpenFailure& fail) {
    return prepare("BEGIN IMMEDIATE", begin_, fail) && prepare("COMMIT", commit_, fail) &&
           prepare("ROLLBACK", rollback_, fail) &&
           // Only our columns: a later version's own columns in the same row stay as they are.
           prepare("INSERT INTO record(\"key\", type, ivalue, fvalue, svalue) VALUES (?1, ?2, ?3, ?4, ?5) "
                   "ON CONFLICT(\"key\") DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
                   "fvalue = excluded.fvalue, svalue = excluded.svalue",
                   upsert_, fail) &&
           prepare("DELETE FROM record WHERE \"key\" = ?1", remove_, fail) &&
           prepare("DELETE FROM record", wipe_, fail);
}

std::string_view columnBytes(sqlite3_stmt* s, int col) {
    // Text first: sqlite3_column_bytes must follow the conversion it measures.
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(s, col))) : std::string_view();
}

bool fitsInt32(sqlite3_int64 v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Floats are kept twice: the exact bit pattern in ivalue (REAL loses NaN payloads and
// the sign of zero) and the value in fvalue for people reading the file. A hand-edited
// fvalue that no longer matches the bits wins.
bool readFloat(sqlite3_stmt* s, float& out) {
    bool haveBits = false;
    float fromBits = 0.f;
    if (sqlite3_column_type(s, 2) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::uint32_t>::max()) {
            fromBits = bitsFloat(std::uint32_t(v));
            haveBits = true;
        }
    }
    int ft = sqlite3_column_type(s, 3);
    bool haveReal = ft == SQLITE_FLOAT || ft == SQLITE_INTEGER;
    double real = haveReal ? sqlite3_column_double(s, 3) : 0.0;
    if (haveBits && (!haveReal || double(fromBits) == real)) { out = fromBits; return true; }
    if (haveReal) { out = float(real); return true; }
    return false;
}

bool SqliteBackend::readRows(bool keptAside, std::vector<std::string>& notes, OpenFailure& fail) {
    Stmt s;
    if (!prepare("SELECT \"key\", type, ivalue, fvalue, svalue FROM record", s, fail)) return false;
    int rc, skipped = 0;
    bool nullKeySeen = false;
    const std::string fate = keptAside ? std::string("it is kept untouched in the table ") + kAsideTable
                                       : "it stays in the file untouched";
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = s.get();
        StoreEntry e;
        std::string problem;
        const int keyType = sqlite3_column_type(r, 0);
        // Copied before reading it as text, which converts the column in place.
        Value key(sqlite3_value_dup(sqlite3_column_value(r, 0)));
        if (keyType == SQLITE_NULL) {
            problem = "has no key";
        } else {
            e.key = std::string(columnBytes(r, 0));
            sqlite3_int64 type = sqlite3_column_type(r, 1) == SQLITE_INTEGER ? sqlite3_column_int64(r, 1) : -1;
            if (keyType != SQLITE_TEXT) {
                // A blob key can sit beside a text key of the same bytes; only text is ours.
                problem = "has a key that is not text";
            } else if (type == int(StoreType::Int)) {
                e.value.type = StoreType::Int;
                if (sqlite3_column_type(r, 2) == SQLITE_INTEGER && fitsInt32(sqlite3_column_int64(r, 2)))
                    e.value.i = std::int32_t(sqlite3_column_int64(r, 2));
                else problem = "has no 32-bit integer value";
            } else if (type == int(StoreType::Float)) {
                e.value.type = StoreType::Float;
                if (!readFloat(r, e.value.f)) problem = "has no float value";
            } else if (type == int(StoreType::String)) {
                e.value.type = StoreType::String;
                if (sqlite3_column_type(r, 4) != SQLITE_NULL) e.value.s = std::string(columnBytes(r, 4));
                else problem = "has no string value";
            } else {
                problem = "has an unknown type (" + std::string(columnBytes(r, 1)) + ")";
            }
        }
        if (problem.empty() && !isUtf8(e.key)) problem = "has a key that is not UTF-8 text";
        if (problem.empty() && e.value.type == StoreType::String && !isUtf8(e.value.s))
            problem = "holds text that is not UTF-8";
        if (problem.empty()) {
            loaded_.push_back(std::move(e));
            continue;
        }
        // NULL keys are all moved by one statement; remember the first only.
        if (keyType != SQLITE_NULL || !nullKeySeen) unreadable_.push_back(std::move(key));
        if (keyType == SQLITE_NULL) nullKeySeen = true;
        if (++skipped <= kMaxRowReports)
            notes.push_back("record: skipped the entry " + oneLineQuoted(e.key) + ", which " + problem + "; " + fate);
    }
    if (rc != SQLITE_DONE) { fail = failure(rc, "reading the record"); return false; }
    if (skipped > kMaxRowReports)
        notes.push_back("record: skipped " + std::to_string(skipped - kMaxRowReports) +
                        " more unreadable entries; " + (keptAside ? "they are kept untouched in the table " +
                                                                        std::string(kAsideTable)
                                                                  : std::string("they stay in the file untouched")));
    return true;
}

// Moves the unreadable rows, column for column, into the aside table, so that writing a
// key again can never replace what an unreadable row held.
bool SqliteBackend::keepAside(OpenFailure& fail) {
    if (unreadable_.empty()) return true;
    const std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + kAsideTable +
                               "(\"key\", type, ivalue, fvalue, svalue, keptSince TEXT)";
    const std::string copy = std::string("INSERT INTO ") + kAsideTable +
                             " SELECT \"key\", type, ivalue, fvalue, svalue, datetime('now') FROM record "
                             "WHERE \"key\" IS ?1";
    Stmt ins, del;
    if (!exec("BEGIN IMMEDIATE", fail)) return false;
    bool ok = exec(create.c_str(), fail) && prepare(copy.c_str(), ins, fail) &&
              prepare("DELETE FROM record WHERE \"key\" IS ?1", del, fail);
    for (std::size_t i = 0; ok && i < unreadable_.size(); ++i) {
        for (sqlite3_stmt* st : {ins.get(), del.get()}) {
            sqlite3_bind_value(st, 1, unreadable_[i].get());
            int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) {
                fail = failure(rc, "keeping unreadable entries aside");
                ok = false;
                break;
            }
        }
    }
    ins.reset();
    del.reset();
    if (ok) ok = exec("COMMIT", fail);
    if (!ok && !sqlite3_get_autocommit(db_.get())) {
        OpenFailure ignored;
        exec("ROLLBACK", ignored);
    }
    unreadable_.clear();
    return ok;
}

// A file without a database header is judged before SQLite touches it: opening it would
// let SQLite reset a -wal lying next to it, and that file must be moved aside intact. An
// empty file is no record either: it is what a lost write leaves.
bool hasDatabaseHeader(const std::string& path, std::string& reason) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return true;  // missing: SQLite starts a fresh database
    if (size == 0) {
        reason = "an empty file";
        return false;
    }
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(header, sizeof header);
    if (size >= 100 && in && std::memcmp(header, "SQLite format 3", 16) == 0) return true;
    reason = "not a database file";
    return false;
}

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return !ec && size > 0;
}

// "file:" URI of a path, for the read-only open parameters.
std::string fileUri(const std::string& path, const char* query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : fs::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
    }
    return out + "?" + query;
}

// The record file and its log copied into a folder of their own, removed with it.
struct PrivateCopy {
    fs::path dir;
    std::string file;
    bool make(const std::string& path, std::string& error) {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "vorsilt-record-XXXXXX").string();
        if (ec || !mkdtemp(tmpl.data())) {
            error = "no folder to read a copy of the record in (" + std::string(std::strerror(errno)) + ")";
            return false;
        }
        dir = tmpl;
        file = (dir / "record.db").string();
        for (const char* suffix : {"", "-wal"}) {
            fs::copy_file(path + suffix, file + suffix, ec);
            if (ec) {
                error = "cannot copy " + path + suffix + " to read it (" + ec.message() + ")";
                return false;
            }
        }
        return true;
    }
    ~PrivateCopy() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

bool isReadOnlyFailure(int rc) {
    rc &= 0xff;
    return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_AUTH ||
           rc == SQLITE_IOERR || rc == SQLITE_FULL;
}

SqliteBackend::Opened SqliteBackend::open(const std::string& path, Mode mode) {
    Opened out;
    if (!hasDatabaseHeader(path, out.reason)) {
        out.status = Status::Damaged;
        return out;
    }
    const bool readOnly = mode == Mode::ReadOnly;
    // Read-only: without a log to read, open the file as immutable, so not even the lock
    // and index files appear beside it. With one, read it through SQLite's read-only mode:
    // beside a running game (its index file is there), or else from a private copy, since
    // reading a log makes SQLite create that index file beside it.
    std::string name = path;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    PrivateCopy copy;
    if (readOnly) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        std::error_code ec;
        const bool log = nonEmptyFile(path + "-wal");
        std::string from = path;
        if (log && !fs::exists(path + "-shm", ec)) {
            if (!copy.make(path, out.reason)) {
                out.status = Status::Unavailable;
                return out;
            }
            from = copy.file;
        }
        name = fileUri(from, log ? "mode=ro" : "immutable=1");
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        out.reason = raw ? sqlite3_errmsg(raw) : "out of memory";
        out.status = readOnly || !isReadOnlyFailure(rc) ? Status::Unavailable : Status::ReadOnly;
        return out;
    }
    sqlite3_extended_result_codes(raw, 1);
    // Waiting is fine while starting; frame commits never wait (see commit()).
    sqlite3_busy_timeout(raw, 1000);

    std::unique_ptr<SqliteBackend> b(new SqliteBackend(std::move(db), path));
    OpenFailure fail;
    if (!b->validate(fail)) {
        out.status = fail.damage() ? Status::Damaged : Status::Unavailable;
        out.reason = fail.reason;
        return out;  // `b` closes the file here, before anyone moves it
    }
    if (readOnly) {
        const bool read = b->readRows(false, out.notes, fail);
        b->db_.reset();  // everything is in memory now; the copy can go
        if (!read) {
            out.status = fail.damage() ? Status::Damaged : Status::Unavailable;
            out.reason = fail.reason;
            return out;
        }
        out.status = Status::Ok;
        out.backend = std::move(b);
        return out;
    }
    // A file SQLite could only open for reading is played in memory, not half-written.
    if (sqlite3_db_readonly(b->db_.get(), "main") == 1) {
        out.status = Status::ReadOnly;
        out.reason = "the file cannot be written";
        return out;
    }
    bool ok = b->setUp(fail) && b->readRows(true, out.notes, fail) && b->keepAside(fail);
    if (!ok) {
        out.status = fail.damage() ? Status::Damaged : isReadOnlyFailure(fail.rc) ? Status::ReadOnly : Status::Unavailable;
        out.reason = fail.reason;
        out.notes.clear();
        return out;
    }
    sqlite3_busy_timeout(b->db_.get(), 0);
    b->remember();
    out.status = Status::Ok;
    out.backend = std::move(b);
    return out;
}

void SqliteBackend::remember() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

bool SqliteBackend::lost(std::string& what) {
    if (reopen_) return false;  // already known; commit() is on it
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        std::error_code ec;
        what = path_ + (fs::exists(fs::path(path_).parent_path(), ec) ? " was deleted" : " and its folder were deleted");
    } else if (st.st_dev != device_ || st.st_ino != inode_) {
        what = path_ + " was replaced by another file";
    } else {
        return false;
    }
    reopen_ = true;
    return true;
}

// Starts the record afresh at its path after it was lost; the store then writes it all.
bool SqliteBackend::reopen(std::string& error) {
    begin_.reset(); commit_.reset(); rollback_.reset(); upsert_.reset(); remove_.reset(); wipe_.reset();
    db_.reset();
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    if (ec) {
        error = "cannot create " + fs::path(path_).parent_path().string() + " (" + ec.message() + ")";
        return false;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        error = std::string("cannot open ") + path_ + " (" + (raw ? sqlite3_errmsg(raw) : "out of memory") + ")";
        db_.reset();
        return false;
    }
    sqlite3_extended_result_codes(raw, 1);
    OpenFailure fail;
    if (!validate(fail) || !setUp(fail)) {
        error = fail.reason;
        return false;
    }
    remember();
    reopen_ = false;
    return true;
}

bool SqliteBackend::run(sqlite3_stmt* s, std::string& error) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    error = sqlite3_errstr(rc);
    const char* detail = sqlite3_errmsg(db_.get());
    if (detail && error != detail) error += std::string(": ") + detail;
    return false;
}

bool SqliteBackend::apply(const StoreChanges& changes, std::string& error) {
    if (!run(begin_.get(), error)) return false;
    bool ok = !changes.deleteAll || run(wipe_.get(), error);
    sqlite3_stmt* rm = remove_.get();
    for (std::size_t i = 0; ok && i < changes.deletes.size(); ++i) {
        std::string_view key = changes.deletes[i];
        sqlite3_bind_text(rm, 1, key.data(), int(key.size()), SQLITE_STATIC);
        ok = run(rm, error);
        sqlite3_clear_bindings(rm);
    }
    sqlite3_stmt* up = upsert_.get();
    for (std::size_t i = 0; ok && i < changes.upserts.size(); ++i) {
        const StoreChanges::Upsert& u = changes.upserts[i];
        const StoreValue& v = *u.value;
        sqlite3_bind_text(up, 1, u.key.data(), int(u.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(up, 2, int(v.type));
        switch (v.type) {
            case StoreType::Int: sqlite3_bind_int(up, 3, v.i); break;
            case StoreType::Float: {
                sqlite3_bind_int(up, 3, bitCast<std::int32_t>(v.f));
                sqlite3_bind_double(up, 4, double(v.f));
                break;
            }
            case StoreType::String:
                sqlite3_bind_text(up, 5, v.s.data(), int(v.s.size()), SQLITE_STATIC);
                break;
        }
        ok = run(up, error);
        sqlite3_clear_bindings(up);
    }
    if (ok) ok = run(commit_.get(), error);
    if (!ok && !sqlite3_get_autocommit(db_.get())) {
        std::string ignored;
        run(rollback_.get(), ignored);
    }
    return ok;
}

bool SqliteBackend::syncLog(std::string& error) {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods) {
        const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc == SQLITE_OK) return true;
        error = std::string("syncing the log: ") + sqlite3_errstr(rc);
        return false;
    }
    // No log open: only a checkpoint that moved all of it into the file (and synced it) will do.
    int logFrames = -1, copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc == SQLITE_OK && logFrames == copied) return true;
    error = rc != SQLITE_OK ? std::string("checkpoint: ") + sqlite3_errmsg(db_.get())
                            : "checkpoint: a reader held back " + std::to_string(logFrames - copied) + " page(s)";
    return false;
}

bool SqliteBackend::commit(const StoreChanges& changes, bool durable, std::string& error) {
    if (reopen_ && !reopen(error)) return false;
    // A frame never waits for a lock: it fails and the next frame tries again. A flush
    // (quit, backgrounding) may wait a little.
    sqlite3_busy_timeout(db_.get(), durable ? 2000 : 0);
    bool ok = changes.empty() || apply(changes, error);
    if (ok && durable) {
        // With synchronous=NORMAL a commit is in the log, unsynced. Syncing the log makes
        // it and every commit before it survive a power cut (what the log no longer holds
        // went into the file by a checkpoint that synced it). A checkpoint alone is not
        // enough: one a reader holds back copies nothing and syncs nothing.
        ok = syncLog(error);
        // Then the log is moved into the file as far as readers let it, to keep it small.
        if (ok) sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (!ok) {
        // Moving what the log holds into the file lets the next attempt start the log from
        // its beginning, in the space it already has, instead of growing it.
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (durable) sqlite3_busy_timeout(db_.get(), 0);
    return ok;
}

// A name we cannot even look at counts as taken.
bool taken(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

// Renames the file (and its -wal/-shm companions) to <file>.damaged-N, N the first free
// number. Never deletes anything.
bool moveAside(const fs::path& file, fs::path& movedTo, std::string& error) {
    static const char* const companions[] = {"-wal", "-shm"};
    for (int n = 1; n < 100000; ++n) {
        fs::path target = withSuffix(file, (".damaged-" + std::to_string(n)).c_str());
        if (taken(target) || taken(withSuffix(target, "-wal")) || taken(withSuffix(target, "-shm")))
            continue;
        std::error_code ec;
        fs::rename(file, target, ec);
        if (ec) { error = ec.message(); return false; }
        for (const char* c : companions) {
            if (!taken(withSuffix(file, c))) continue;
            fs::rename(withSuffix(file, c), withSuffix(target, c), ec);
            if (ec) { error = std::string("moving its ") + c + " file: " + ec.message(); return false; }
        }
        movedTo = target;
        return true;
    }
    error = "no free name";
    return false;
}

}  // namespace

std::string Store::defaultRecordDir() {
    // Relative values are invalid by the XDG rules and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "vorsilt").string();
    const char* home = std::getenv("HOME");
    if (home && home[0]) return (fs::path(home) / ".local" / "share" / "vorsilt").string();
    return {};
}

std::unique_ptr<Store> Store::openSqlite(const std::string& dir, StoreLog log) {
    auto inMemory = [&](const std::string& why) {
        say(log, "record: " + why + "; progress will not be kept after this session");
        return std::make_unique<Store>(std::vector<StoreEntry>{}, why);
    };
    if (dir.empty()) return inMemory("no data directory (neither XDG_DATA_HOME nor HOME is set)");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return inMemory("cannot create " + dir + " (" + ec.message() + ")");

    const fs::path file = fs::path(dir) / "record.db";
    using Mode = SqliteBackend::Mode;
    using Status = SqliteBackend::Status;
    // Decided before anything judges the files: what another process holds open, an
    // empty record it is just creating included, is its own.
    FolderLock lock;
    if (lock.take(dir) == FolderLock::State::Busy) {
        const std::string why = dir + " is in use by another copy of the game";
        SqliteBackend::Opened read = SqliteBackend::open(file.string(), Mode::ReadOnly);
        std::vector<StoreEntry> entries;
        if (read.status == Status::Ok) entries = read.backend->load();
        say(log, "record: " + why + "; playing with its record in memory, changes will not be saved");
        return Store::heldElsewhere(std::move(entries), why);
    }
    SqliteBackend::Opened opened = SqliteBackend::open(file.string(), Mode::ReadWrite);
    if (opened.status == Status::Damaged) {
        fs::path aside;
        std::string error;
        if (!moveAside(file, aside, error))
            return inMemory(file.string() + " cannot be read as a record (" + opened.reason +
                            ") and cannot be moved aside (" + error + ")");
        say(log, "record: " + file.string() + " could not be read as a record (" + opened.reason +
                     "); moved it to " + aside.string() + " and started a fresh record");
        opened = SqliteBackend::open(file.string(), Mode::ReadWrite);
    }
    if (opened.status == Status::ReadOnly || (opened.status == Status::Unavailable && nonEmptyFile(file.string()))) {
        // Readable but not writable: play with what it holds, in memory, and say so.
        SqliteBackend::Opened read = SqliteBackend::open(file.string(), Mode::ReadOnly);
        if (read.status == Status::Ok) {
            for (const std::string& note : read.notes) say(log, note);
            const std::string why = file.string() + " cannot be written (" + opened.reason + ")";
            say(log, "record: " + why + "; playing on with it in memory, changes cannot be saved");
            return std::make_unique<Store>(read.backend->load(), why);
        }
    }
    for (const std::string& note : opened.notes) say(log, note);
    if (opened.status != Status::Ok)
        return inMemory("cannot open " + file.string() + " (" + opened.reason + ")");
    opened.backend->keep(std::move(lock));
    auto store = std::make_unique<Store>(std::move(opened.backend), std::move(log));
    store->directory_ = dir;
    return store;
}

RecordView Store::view(const std::string& dir) {
    RecordView out;
    const fs::path file = fs::path(dir) / "record.db";
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        out.state = RecordView::State::Missing;
        out.reason = "no record at " + file.string();
        return out;
    }
    SqliteBackend::Opened opened = SqliteBackend::open(file.string(), SqliteBackend::Mode::ReadOnly);
    out.notes = std::move(opened.notes);
    if (opened.status != SqliteBackend::Status::Ok) {
        out.state = opened.status == SqliteBackend::Status::Damaged ? RecordView::State::Damaged
                                                                     : RecordView::State::Unavailable;
        out.reason = file.string() + " cannot be read as a record (" + opened.reason + ")";
        return out;
    }
    out.state = RecordView::State::Ok;
    out.entries = opened.backend->load();
    std::sort(out.entries.begin(), out.entries.end(),
              [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    // The game needs to write the file and to create its log beside it.
    const bool writable = ::access(file.c_str(), W_OK) == 0 && ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
    if (!writable) {
        out.readOnly = true;
        out.notes.push_back("record: " + file.string() + " is read-only; changes cannot be saved");
    }
    return out;
}

}  // namespace engine
