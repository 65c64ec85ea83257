// `vorsilt serve`: the online service (src/server/), and `vorsilt verify-worker`, the
// process it checks replays in.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/cli.h"
#include "game.h"
#ifdef VORSILT_HAVE_SERVER
#include "server/server.h"
#include "server/verifier.h"
#endif

namespace vorsilt::cli {

#ifndef VORSILT_HAVE_SERVER
// The builds compiled like the page (node's simulator) carry no server.
int serve(const Args&) {
    std::fprintf(stderr, "vorsilt serve: this build has no server; use the native vorsilt\n");
    return 1;
}
int verifyWorker(const Args& a) { return serve(a); }
#else

namespace {

// Where the embedded database lives when no --database is given.
std::string defaultDatabase() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = data && *data ? data : std::string(home && *home ? home : ".") + "/.local/share";
    return base + "/vorsilt-server/server.db";
}

bool splitListen(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    long long p = -1;
    if (colon == std::string::npos || colon == 0 || !toInt(text.substr(colon + 1), p) || p < 0 || p > 65535)
        return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<int>(p);
    return true;
}

}  // namespace

int serve(const Args& a) {
    server::ServerOptions o;
    if (a.has("--listen") && !splitListen(a.get("--listen"), o.host, o.port))
        return badUsage("serve", "--listen takes ADDR:PORT, e.g. 127.0.0.1:8080 (port 0: any free one)");
    long long workers = std::max(1u, std::thread::hardware_concurrency());
    double rate = o.addressRate;
    std::string error;
    if (!intOption(a, "--workers", 1, 256, workers, error) || !numberOption(a, "--address-rate", 0, 1e9, rate, error))
        return badUsage("serve", error);
    o.workers = static_cast<int>(workers);
    // 0 turns the limit off (a benchmark behind one address); the burst follows the rate.
    o.addressRate = rate;
    o.addressBurst = rate * 4;
    if (a.has("--run-rate")) {
        double runs = 0;
        if (!numberOption(a, "--run-rate", 0, 1e9, runs, error)) return badUsage("serve", error);
        o.runRate = runs;
        o.runBurst = std::max(1.0, runs * 60);
    }
    o.database = a.get("--database", defaultDatabase());
    o.web = a.get("--web");
    // Checked before anything starts: an origin no browser would send is a typo that
    // would leave that page unable to play online, with nothing said.
    if (auto it = a.repeated.find("--allow-origin"); it != a.repeated.end()) o.allowOrigins = it->second;
    for (const std::string& origin : o.allowOrigins)
        if (const std::string why = server::badOrigin(origin); !why.empty())
            return badUsage("serve", "--allow-origin '" + origin + "': " + why);
    o.contentDir = a.get("--content", defaultContentDir());
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    o.program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "vorsilt";

    // SIGINT and SIGTERM end the service cleanly: answers in flight are finished first.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::Server srv(o);
    if (!srv.start(error)) {
        std::fprintf(stderr, "vorsilt serve: %s\n", error.c_str());
        return 1;
    }
    std::printf("{\"event\":\"listening\",\"host\":\"%s\",\"port\":%d}\n", o.host.c_str(), srv.port());
    std::fflush(stdout);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        srv.stop();
    });
    srv.run();
    // The waiter is still in sigwait when the server stopped for another reason.
    ::kill(::getpid(), SIGTERM);
    waiter.join();
    return 0;
}

int verifyWorker(const Args& a) {
    long long cpu = 60;
    std::string error;
    if (!intOption(a, "--cpu-seconds", 1, 3600, cpu, error)) return badUsage("verify-worker", error);
    return server::verifyWorker(a.get("--content", defaultContentDir()), static_cast<int>(cpu));
}

#endif

}  // namespace vorsilt::cli
