/*
 * Hands out pooled connections to SQLite or PostgreSQL and holds the small helpers both backends
 * share. A lease takes an idle connection or opens one while the pool has room, and otherwise
 * waits on freed until another lease ends.
 */
#include "server/db.h"

#include <condition_variable>
#include <mutex>

namespace vorsilt::server {

int64_t Row::integer(std::size_t i) const {
    const auto& c = cells.at(i);
    // NULL reads as 0 here, so a caller that must tell the two apart asks null() first.
    return c ? std::stoll(*c) : 0;
}

const std::string& Row::text(std::size_t i) const {
    static const std::string empty;
    const auto& c = cells.at(i);
    return c ? *c : empty;
}

void Connection::rollback() noexcept {
    try {
        exec("ROLLBACK");
    } catch (...) {
        // A connection that lost its server has no transaction left to roll back.
    }
}

struct Database::Pool {
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<Connection>> idle;
    int size = 0;  // connections that exist, idle or leased
    int max = 1;
};

Database::Database(std::string url, int connections) : url_(std::move(url)), pool_(std::make_unique<Pool>()) {
    postgres_ = url_.rfind("postgresql://", 0) == 0 || url_.rfind("postgres://", 0) == 0;
    // "sqlite:data/a.db" becomes "data/a.db"; a plain path stays as it is.
    if (url_.rfind("sqlite:", 0) == 0) url_ = url_.substr(7);
    pool_->max = std::max(1, connections);
}

Database::~Database() = default;

std::unique_ptr<Connection> Database::open() {
    return postgres_ ? openPostgres(url_) : openSqlite(url_);
}

Database::Lease Database::lease() {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock lock(pool_->mutex);
        pool_->freed.wait(lock, [&] { return !pool_->idle.empty() || pool_->size < pool_->max; });
        if (!pool_->idle.empty()) {
            c = std::move(pool_->idle.back());
            pool_->idle.pop_back();
        } else {
            // The place is taken under the lock, but the connection opens outside it, so a slow
            // connect does not hold up other leases.
            ++pool_->size;
        }
    }
    if (!c) {
        try {
            c = open();
        } catch (...) {
            std::lock_guard lock(pool_->mutex);
            // A failed open gives its place back and wakes one waiter.
            --pool_->size;
            pool_->freed.notify_one();
            throw;
        }
    }
    return Lease(*this, std::move(c));
}

Database::Lease::~Lease() {
    if (!db_) return;
    Pool& p = *db_->pool_;
    // A connection whose server went away is dropped; the next lease opens a new one.
    const bool keep = c_ && c_->healthy();
    std::lock_guard lock(p.mutex);
    if (keep) p.idle.push_back(std::move(c_));
    else --p.size;
    p.freed.notify_one();
}

std::string numberPlaceholders(const std::string& sql) {
    std::string out;
    int n = 0;
    bool quoted = false;
    for (char ch : sql) {
        // A doubled quote inside a literal flips the flag twice, so "a=? AND b='it''s ?'" becomes
        // "a=$1 AND b='it''s ?'".
        if (ch == '\'') quoted = !quoted;
        if (ch == '?' && !quoted) out += "$" + std::to_string(++n);
        else out += ch;
    }
    return out;
}

}  // namespace vorsilt::server
