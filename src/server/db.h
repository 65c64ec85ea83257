#pragma once
// The server's one way to the database: plain SQL with `?` parameters, run on SQLite or
// on PostgreSQL through libpq. Every value reaches the database as a bound parameter,
// never as text spliced into a statement.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vorsilt::server {

struct Blob {
    std::string bytes;
};
using Value = std::variant<std::nullptr_t, int64_t, std::string, Blob>;

struct Row {
    std::vector<std::optional<std::string>> cells;  // text (or raw bytes for a blob); nullopt for NULL
    int64_t integer(std::size_t i) const;
    const std::string& text(std::size_t i) const;
    bool null(std::size_t i) const { return !cells.at(i); }
};

// The database cannot be reached (stopped, restarting, the network): the request gets 503
// and the connection is opened again by the next one.
struct DbUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A statement failed for a reason of its own (a constraint, a bug): the request gets 500.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Two transactions met (a deadlock, a serialisation failure, a busy file): worth one more try.
struct DbConflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    void exec(const std::string& sql, const std::vector<Value>& params = {}) { query(sql, params); }
    // A transaction that writes: SQLite takes the write lock at once, so two writers never
    // deadlock half-way.
    virtual void begin() = 0;
    void commit() { exec("COMMIT"); }
    void rollback() noexcept;
    // Puts the connection right after a failure (reconnects when it was lost).
    virtual bool healthy() = 0;
    virtual std::string dialect() const = 0;  // "sqlite" or "postgresql"
};

// Opens connections to one database. `url` is "postgresql://..." (or "postgres://...") or
// a SQLite file path (optionally "sqlite:PATH").
class Database {
public:
    explicit Database(std::string url, int connections);
    ~Database();
    // A connection for one request, given back when the lease ends.
    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : db_(o.db_), c_(std::move(o.c_)) {}
        ~Lease();
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }
    private:
        Database* db_;
        std::unique_ptr<Connection> c_;
    };
    Lease lease();
    bool postgres() const { return postgres_; }
    const std::string& url() const { return url_; }

private:
    std::unique_ptr<Connection> open();
    struct Pool;
    std::string url_;
    bool postgres_ = false;
    std::unique_ptr<Pool> pool_;
};

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);
// "?" placeholders as PostgreSQL's $1, $2, ... (question marks inside quotes stay).
std::string numberPlaceholders(const std::string& sql);

}  // namespace vorsilt::server
