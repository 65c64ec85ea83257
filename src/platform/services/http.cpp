/*
 * Plays the server for tests: requests pile up in sending order, and answer and fail each build a
 * response for reply, which marks the oldest open entry and posts its callback to the queue.
 */
#include "platform/services/http.h"

#include "platform/services/services.h"

namespace engine {

ScriptedTransport::~ScriptedTransport() { queue_.cancel(this); }

void ScriptedTransport::send(HttpRequest request, Done done) {
    sent.push_back({std::move(request), std::move(done), false});
}

std::size_t ScriptedTransport::waiting() const {
    std::size_t n = 0;
    for (const auto& s : sent) n += s.answered ? 0 : 1;
    return n;
}

const HttpRequest* ScriptedTransport::next() const {
    for (const auto& s : sent)
        if (!s.answered) return &s.request;
    return nullptr;
}

bool ScriptedTransport::reply(HttpResponse response) {
    for (auto& s : sent) {
        if (s.answered) continue;
        s.answered = true;
        // Posted under this, so the destructor's cancel drops it; the callback is copied and the
        // entry stays in sent.
        queue_.post([fn = s.done, response] { fn(response); }, this);
        return true;
    }
    return false;
}

bool ScriptedTransport::answer(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return reply(std::move(r));
}

bool ScriptedTransport::fail(std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    return reply(std::move(r));
}

}  // namespace engine
