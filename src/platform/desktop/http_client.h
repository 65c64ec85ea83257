#pragma once
// The desktop's way to the online server: HTTP or HTTPS through cpp-httplib on a worker
// thread of its own, one request at a time in order, so the game's frame never waits on
// the network. Answers are posted to the services' callback queue and heard at the start
// of a frame. Requests are bounded in time (connecting, sending, reading), so a slow or
// silent server only delays the answer, which then says it timed out.
#include <memory>
#include <string>

#include "platform/services/http.h"

namespace engine::desktop {

class HttpClientTransport final : public HttpTransport {
public:
    // `server` is "http(s)://host[:port]" (NetworkGameService::validServerAddress).
    HttpClientTransport(CallbackQueue& queue, std::string server);
    // Answers still owed are dropped; a request the worker is sending finishes on its own
    // (bounded by the timeouts) without holding the game's exit.
    ~HttpClientTransport() override;

    void send(HttpRequest request, Done done) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace engine::desktop
