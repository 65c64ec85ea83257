/*
 * Numbers each request and keeps its callback in a table until the page's script reports the end
 * under the same number. send fills the table, vorsilt_http_done passes the answer to delivered,
 * and delivered takes the entry out and posts the callback to the queue instead of calling it
 * there.
 */
#include "platform/web/http_fetch.h"

#include <emscripten/emscripten.h>

#include <map>

#include "platform/services/services.h"

extern "C" {
void vorsilt_js_http(int id, const char* method, const char* url, const char* bearer, const char* contentType,
                     const char* body, int bodyLength);

// The page's script hands a fetch's end here (status 0: no answer, `error` says why).
EMSCRIPTEN_KEEPALIVE void vorsilt_http_done(int id, int status, const char* body, int length, const char* error) {
    engine::web::FetchTransport::delivered(id, status, std::string(body ? body : "", body ? static_cast<size_t>(length) : 0),
                                           error ? error : "");
}
}

namespace engine::web {

namespace {
struct Waiting {
    FetchTransport* transport;
    CallbackQueue* queue;
    HttpTransport::Done done;
};
std::map<int, Waiting> g_waiting;  // the page has one thread: no lock
int g_next = 1;
}  // namespace

FetchTransport::FetchTransport(CallbackQueue& queue, std::string server) : queue_(queue), server_(std::move(server)) {}

FetchTransport::~FetchTransport() {
    // Without its entries a late answer finds nothing in delivered; cancelling under the pointer
    // that delivered posts with covers answers already queued.
    std::erase_if(g_waiting, [this](const auto& w) { return w.second.transport == this; });
    queue_.cancel(this);
}

void FetchTransport::send(HttpRequest r, Done done) {
    const int id = g_next++;
    // Stored before the script is called, so even an answer given during that call would find its
    // entry.
    g_waiting[id] = {this, &queue_, std::move(done)};
    const std::string url = server_ + r.path;
    vorsilt_js_http(id, r.method.c_str(), url.c_str(), r.bearer.c_str(), r.contentType.c_str(), r.body.data(),
                    static_cast<int>(r.body.size()));
}

void FetchTransport::delivered(int id, int status, std::string body, std::string error) {
    auto it = g_waiting.find(id);
    if (it == g_waiting.end()) return;  // its transport is gone
    Waiting w = std::move(it->second);
    g_waiting.erase(it);
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.error = std::move(error);
    w.queue->post([fn = std::move(w.done), r = std::move(r)] { fn(r); }, w.transport);
}

}  // namespace engine::web
