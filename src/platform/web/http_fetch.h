#pragma once
// The page's way to the online server: the browser's fetch (library_vorsilt.js), which
// answers asynchronously; each answer is posted to the services' callback queue and so
// heard at the start of a frame, as the desktop's worker thread hands its answers over.
#include <string>

#include "platform/services/http.h"

namespace engine::web {

class FetchTransport final : public HttpTransport {
public:
    FetchTransport(CallbackQueue& queue, std::string server);
    ~FetchTransport() override;  // answers still owed are dropped
    void send(HttpRequest request, Done done) override;

    // Delivers a fetch's end (the page's script calls it).
    static void delivered(int id, int status, std::string body, std::string error);

private:
    CallbackQueue& queue_;
    std::string server_;
};

}  // namespace engine::web
