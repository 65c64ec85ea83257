// The desktop's HTTP transport against a server on 127.0.0.1 in this process: requests go
// out on the worker thread with their bearer and body, answers arrive only through the
// callback queue (never in the middle of a frame), a held answer never holds the caller,
// and a server that is not there is an answer of status 0. Then the online service over
// it: signed in, a run queued and accepted.
#ifdef VORSILT_HAVE_DESKTOP
#include <httplib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/desktop/http_client.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/online.h"
#include "platform/services/submissions.h"
#include "platform/shared_state.h"
#include "platform/store.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A stand-in game server: the fixed shapes of players and runs, one held route.
class LocalServer {
public:
    LocalServer() {
        server.Post("/v1/players", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(R"({"id": "p-1", "secret": "s3cret-token"})", "application/json");
        });
        server.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                auth = req.get_header_value("Authorization");
                body = req.body;
                type = req.get_header_value("Content-Type");
                ++runs;
            }
            res.set_content(R"({"accepted": true, "score": 321, "boards": ["high-scores"]})", "application/json");
        });
        server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex);
            ++heldArrived;
            arrived.notify_all();
            released.wait(lock, [this] { return release; });
            res.set_content("at last", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Stopped before it listens, a server would listen on for ever.
        for (long i = 0; i < 100'000'000 && !server.is_running(); ++i) std::this_thread::yield();
    }
    ~LocalServer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        released.notify_all();
        server.stop();
        thread.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released, arrived;
    bool release = false;
    int heldArrived = 0;
    std::string auth, body, type;
    int runs = 0;
};

// Pumps until `done` or a bounded number of rounds (each a yield), as a frame loop would.
template <class F>
bool pumpUntil(CallbackQueue& queue, F done) {
    for (long i = 0; i < 20'000'000 && !done(); ++i) {
        queue.pump();
        std::this_thread::yield();
    }
    return done();
}

TEST(DesktopHttp, AnswersComeThroughTheQueueAndAHeldOneHoldsNobody) {
    LocalServer local;
    CallbackQueue queue;
    desktop::HttpClientTransport transport(queue, local.address());
    HttpResponse held, run;
    bool heldDone = false, runDone = false;
    HttpRequest h;
    h.path = "/held";
    transport.send(h, [&](const HttpResponse& r) { held = r, heldDone = true; });
    // The caller goes on at once; nothing is delivered outside a pump.
    EXPECT_FALSE(heldDone);
    for (int i = 0; i < 100; ++i) queue.pump();
    EXPECT_FALSE(heldDone) << "the server has not answered yet";
    {
        std::lock_guard<std::mutex> lock(local.mutex);
        local.release = true;
    }
    local.released.notify_all();
    ASSERT_TRUE(pumpUntil(queue, [&] { return heldDone; }));
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, "at last");

    HttpRequest r;
    r.method = "POST";
    r.path = "/v1/runs";
    r.body = std::string("VRPL\0bytes", 10);
    r.contentType = "application/octet-stream";
    r.bearer = "s3cret-token";
    transport.send(r, [&](const HttpResponse& a) { run = a, runDone = true; });
    ASSERT_TRUE(pumpUntil(queue, [&] { return runDone; }));
    EXPECT_EQ(run.status, 200);
    std::lock_guard<std::mutex> lock(local.mutex);
    EXPECT_EQ(local.auth, "Bearer s3cret-token");
    EXPECT_EQ(local.body, std::string("VRPL\0bytes", 10));
    EXPECT_EQ(local.type, "application/octet-stream");
}

TEST(DesktopHttp, NoServerIsAnAnswerOfNoStatus) {
    int port = 0;
    {
        httplib::Server probe;  // a port that was free a moment ago, and is again
        port = probe.bind_to_any_port("127.0.0.1");
    }
    CallbackQueue queue;
    desktop::HttpClientTransport transport(queue, "http://127.0.0.1:" + std::to_string(port));
    HttpResponse got;
    bool done = false;
    transport.send(HttpRequest{}, [&](const HttpResponse& r) { got = r, done = true; });
    ASSERT_TRUE(pumpUntil(queue, [&] { return done; }));
    EXPECT_EQ(got.status, 0);
    EXPECT_FALSE(got.error.empty());
}

TEST(DesktopHttp, ATransportGoneDropsItsAnswers) {
    LocalServer local;
    CallbackQueue queue;
    bool heard = false;
    {
        desktop::HttpClientTransport transport(queue, local.address());
        HttpRequest h;
        h.path = "/held";
        transport.send(h, [&](const HttpResponse&) { heard = true; });
        // Gone while the server holds the request it sent.
        std::unique_lock<std::mutex> lock(local.mutex);
        ASSERT_TRUE(local.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return local.heldArrived > 0; }));
    }
    {
        std::lock_guard<std::mutex> lock(local.mutex);
        local.release = true;
    }
    local.released.notify_all();
    for (int i = 0; i < 1000; ++i) queue.pump();
    EXPECT_FALSE(heard);
}

TEST(DesktopHttp, TheOnlineServiceSignsInAndARunIsAccepted) {
    resetSharedState();
    LocalServer local;
    const fs::path dir = fs::temp_directory_path() / ("vorsilt-http-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "replays");
    std::ofstream(dir / "replays" / "run-000001.vrpl", std::ios::binary) << "VRPL run";
    LogCapture quiet;
    World world;
    world.store().setDirectory(dir.string());
    OnlineOptions o;
    o.server = local.address();
    o.profileDir = dir.string();
    o.replayDir = (dir / "replays").string();
    installOnlineGameService(world, std::make_unique<desktop::HttpClientTransport>(world.services().callbacks(), o.server), o);
    GameService& service = world.services().gameService();
    service.initialize();
    service.submitRun("run-000001.vrpl");
    auto accepted = [&] {
        submissions::Item it;
        return submissions::find(world.store(), "run-000001.vrpl", it) && it.state == submissions::Item::Accepted;
    };
    for (long i = 0; i < 2'000'000 && !accepted(); ++i) {
        world.frame(1.0 / 60);
        std::this_thread::yield();
    }
    ASSERT_TRUE(accepted());
    EXPECT_TRUE(service.isInitialized());
    std::lock_guard<std::mutex> lock(local.mutex);
    EXPECT_EQ(local.runs, 1);
    EXPECT_EQ(local.auth, "Bearer s3cret-token");
    EXPECT_EQ(local.body, "VRPL run");
    fs::remove_all(dir);
}

}  // namespace
#endif
