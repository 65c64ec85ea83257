#pragma once
// How the online game service reaches its server: one request at a time handed to a
// transport, whose answer comes back through the services' callback queue, so it is
// heard at the start of a frame on the main thread, never in the middle of play. The
// desktop's transport talks HTTP on a worker thread (desktop/http_client.*), the page's
// uses the browser's fetch (web/http_fetch.cpp); tests script one (ScriptedTransport).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class CallbackQueue;

struct HttpRequest {
    std::string method = "GET";  // GET, POST or PUT
    std::string path;            // from the server's root: "/v1/runs", with any query
    std::string body;
    std::string contentType;     // of the body; empty when there is none
    std::string bearer;          // the player's secret; empty: no Authorization header
};

struct HttpResponse {
    int status = 0;     // 0: no answer at all (no connection, timed out); `error` says why
    std::string body;
    std::string error;
};

class HttpTransport {
public:
    using Done = std::function<void(const HttpResponse&)>;
    virtual ~HttpTransport() = default;
    // Sends `request` and returns at once; `done` runs later, from the frame. A transport
    // that goes away drops the answers it still owed.
    virtual void send(HttpRequest request, Done done) = 0;
};

// A transport whose answers a test gives: every request waits in `sent` until the test
// answers it (in any order), and the answer reaches the caller at the next pump.
class ScriptedTransport final : public HttpTransport {
public:
    explicit ScriptedTransport(CallbackQueue& queue) : queue_(queue) {}
    ~ScriptedTransport() override;

    struct Sent {
        HttpRequest request;
        Done done;
        bool answered = false;
    };
    std::vector<Sent> sent;

    void send(HttpRequest request, Done done) override;
    // Requests not answered yet.
    std::size_t waiting() const;
    // Answers the oldest unanswered request (false when there is none).
    bool answer(int status, std::string body);
    bool fail(std::string error);  // no answer: the server is down
    // The oldest unanswered request, or null.
    const HttpRequest* next() const;

private:
    bool reply(HttpResponse response);
    CallbackQueue& queue_;
};

}  // namespace engine
