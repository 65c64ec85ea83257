#pragma once
// `vorsilt serve`: the game's online service over HTTP and JSON (see docs/SERVER.md).
// Stateless but for rate limits: everything kept is in the database, so any number of
// these can serve one PostgreSQL database behind a load balancer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsilt::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;              // 0: any free port (printed when listening)
    std::string database;         // "postgresql://..." or a SQLite file
    std::string web;              // the page's folder, served on the same origin; empty: none
    // Origins ("https://play.example.com") whose pages, hosted elsewhere, may call the API
    // from a browser; each matched exactly. None: only the server's own origin can.
    std::vector<std::string> allowOrigins;
    std::string program;          // the vorsilt executable the verify workers run
    std::string contentDir;       // the content replays are checked against
    int workers = 1;              // verify workers
    int verifyQueue = 0;          // checks that may wait; 0: 8 a worker
    int verifyTimeoutMs = 60000;
    int httpThreads = 32;
    int httpQueue = 256;          // accepted connections waiting for a thread
    int dbConnections = 16;
    int readTimeoutMs = 5000;     // a request's bytes must keep coming
    int bodyTimeoutMs = 30000;    // and the whole body arrive in this time
    // Requests per second (and burst) per address (0: no limits per address but on codes,
    // for a proxy that limits by address itself); runs per second (and burst) per player;
    // transfer redeems per minute (and burst) per address; players made per minute per address.
    double addressRate = 50, addressBurst = 200;
    double runRate = 0.5, runBurst = 30;
    double redeemPerMinute = 5, redeemBurst = 10;
    double playersPerMinute = 10, playersBurst = 20;
    // The time (ms since the epoch) for days, weeks and code expiry; unset: the system clock.
    std::function<int64_t()> clock;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    // Opens the database (creating or migrating its schema) and binds; false with a reason.
    // A database that is down does not stop the start: requests get 503 until it is up.
    bool start(std::string& error);
    int port() const;
    // Serves until stop() (from another thread or a signal handler's thread).
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `origin` can be listed in allowOrigins: scheme://host[:port] as a browser sends it
// in its Origin header (http or https, lower case, no path, no default port). Empty when it
// can; otherwise why not.
std::string badOrigin(const std::string& origin);

// True for 1 to 16 characters of printable UTF-8 (no controls, no invisible format marks).
bool validName(const std::string& name);

}  // namespace vorsilt::server
