// The deployed backend: PostgreSQL through libpq, every statement with its parameters
// sent apart from its text (PQexecParams). A server that goes away fails the request with
// DbUnavailable; the pool then drops the connection and the next request connects anew.
#include <libpq-fe.h>

#include <map>

#include "server/db.h"

namespace vorsilt::server {

namespace {

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& url) {
        conn_ = PQconnectdb(withTimeout(url).c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbUnavailable("cannot connect to PostgreSQL: " + firstLine(why));
        }
        // Notices (e.g. "relation already exists, skipping") are not the operator's business.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Value& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) {
                values[i] = nullptr;
                continue;
            }
            if (auto* n = std::get_if<int64_t>(&v)) texts[i] = std::to_string(*n);
            else if (auto* s = std::get_if<std::string>(&v)) texts[i] = *s;
            else {
                texts[i] = std::get<Blob>(v).bytes;
                formats[i] = 1;  // binary: bytea as it is
            }
            values[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        auto& text = translated(sql);
        PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                     lengths.data(), formats.data(), 0);
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string why = res ? firstLine(PQresultErrorMessage(res)) : firstLine(PQerrorMessage(conn_));
            const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
            const std::string code = state ? state : "";
            PQclear(res);
            if (PQstatus(conn_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0 ||
                code == "53300")
                throw DbUnavailable(why);
            // A unique key two transactions raced for: the retry sees the winner's row.
            if (code == "40001" || code == "40P01" || code == "23505") throw DbConflict(why);
            throw DbError(why);
        }
        std::vector<Row> rows;
        const int n = PQntuples(res), cols = PQnfields(res);
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            Row row;
            row.cells.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c)) row.cells.emplace_back();
                else if (PQftype(res, c) == kByteaOid) row.cells.emplace_back(unhex(PQgetvalue(res, r, c)));
                else row.cells.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    void begin() override { exec("BEGIN"); }
    bool healthy() override {
        return conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }
    std::string dialect() const override { return "postgresql"; }

private:
    static std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }
    // A connection attempt that hangs would hold a request; two seconds is plenty on a LAN.
    static std::string withTimeout(const std::string& url) {
        if (url.find("connect_timeout=") != std::string::npos) return url;
        return url + (url.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=2";
    }
    // Results come as text; bytea's text is "\\x" and two hex digits a byte.
    static constexpr Oid kByteaOid = 17;
    static std::string unhex(const char* s) {
        std::string out;
        if (s[0] != '\\' || s[1] != 'x') return s;
        auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        for (const char* p = s + 2; p[0] && p[1]; p += 2) out += static_cast<char>(digit(p[0]) * 16 + digit(p[1]));
        return out;
    }
    const std::string& translated(const std::string& sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) it = cache_.emplace(sql, numberPlaceholders(sql)).first;
        return it->second;
    }

    PGconn* conn_ = nullptr;
    std::map<std::string, std::string> cache_;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace vorsilt::server
