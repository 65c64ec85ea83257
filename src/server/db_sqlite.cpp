// The embedded backend: one SQLite file in WAL mode, each commit synced, so a run once
// acknowledged survives the process being killed and the machine losing power.
#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "server/db.h"

namespace vorsilt::server {

namespace {

// Keeps one prepared statement per SQL text for the life of the connection. The handle is opened
// without SQLite's own mutex, so one thread at a time may use it; a lease gives it to one request.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        std::error_code ec;
        const auto parent = std::filesystem::path(path).parent_path();
        // An error here is ignored, because the open below then fails and reports it.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // SQLite usually hands back a handle even when opening fails, and it has to be closed
            // too.
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbUnavailable("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override {
        // sqlite3_close refuses to close a connection that still has statements, so they are
        // finalized first.
        for (auto& [sql, st] : cache_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        sqlite3_stmt* st = prepare(sql);
        sqlite3_reset(st);
        // A reset keeps the old bindings; clearing them stops a value from the last use showing up
        // in this one.
        sqlite3_clear_bindings(st);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] binds at 1.
            const int at = static_cast<int>(i + 1);
            const Value& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) sqlite3_bind_null(st, at);
            else if (auto* n = std::get_if<int64_t>(&v)) sqlite3_bind_int64(st, at, *n);
            else if (auto* s = std::get_if<std::string>(&v)) sqlite3_bind_text(st, at, s->data(), int(s->size()), SQLITE_TRANSIENT);
            else {
                const std::string& b = std::get<Blob>(v).bytes;
                sqlite3_bind_blob(st, at, b.data(), int(b.size()), SQLITE_TRANSIENT);
            }
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The message is copied before the reset, since SQLite may overwrite its buffer on
                // a later call.
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(st);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw DbConflict(why);
                if (rc == SQLITE_IOERR || rc == SQLITE_FULL || rc == SQLITE_CANTOPEN) throw DbUnavailable(why);
                throw DbError(why);
            }
            Row row;
            const int n = sqlite3_column_count(st);
            row.cells.reserve(n);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.cells.emplace_back();
                    continue;
                }
                // Integers are converted to text by this call, which is what Row::integer parses.
                // An empty blob gives a null pointer and so an empty string, unlike the NULL
                // handled above.
                const void* p = sqlite3_column_blob(st, c);
                const int len = sqlite3_column_bytes(st, c);
                row.cells.emplace_back(std::string(static_cast<const char*>(p), p ? len : 0));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(st);
        return rows;
    }

    void begin() override { exec("BEGIN IMMEDIATE"); }
    // Autocommit is off while a transaction is open, so a connection left inside one counts as
    // unhealthy and its lease does not put it back in the pool.
    bool healthy() override { return db_ && sqlite3_get_autocommit(db_); }
    std::string dialect() const override { return "sqlite"; }

private:
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            const std::string why = sqlite3_errmsg(db_);
            const int rc = sqlite3_errcode(db_);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw DbConflict(why);
            throw DbError(why + " in: " + sql);
        }
        // Statements made from program text only (never from input), so the cache stays small.
        cache_.emplace(sql, st);
        return st;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace vorsilt::server
