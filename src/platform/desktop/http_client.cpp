/*
 * Runs HTTP requests on one detached worker thread and hands the answers back through a
 * CallbackQueue. send() appends to a deque under a mutex and wakes the worker, which takes jobs
 * from the front, performs them with the lock released, then posts the callback with its answer.
 * The transport and the thread share ownership of one Shared block, so the thread can outlast the
 * transport. A null queue pointer in that block is the signal to stop.
 */
#include "platform/desktop/http_client.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/services/services.h"

namespace engine::desktop {

struct HttpClientTransport::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<HttpRequest, Done>> work;
    CallbackQueue* queue = nullptr;  // null once the transport is gone
    // The transport's address, used here only as the tag for posting and cancelling; the worker
    // never dereferences it.
    const void* owner = nullptr;
    std::string server;
};

namespace {

constexpr time_t kConnectSeconds = 3;
constexpr time_t kIoSeconds = 15;

HttpResponse perform(httplib::Client& client, const HttpRequest& r) {
    httplib::Headers headers;
    if (!r.bearer.empty()) headers.emplace("Authorization", "Bearer " + r.bearer);
    httplib::Result res = r.method == "POST" ? client.Post(r.path.c_str(), headers, r.body, r.contentType.c_str())
                          : r.method == "PUT" ? client.Put(r.path.c_str(), headers, r.body, r.contentType.c_str())
                                              : client.Get(r.path.c_str(), headers);
    HttpResponse out;
    // No response arrived at all, so only `error` is filled in. An HTTP status such as 404 still
    // counts as a result and takes the path below.
    if (!res) {
        out.error = httplib::to_string(res.error());
        return out;
    }
    out.status = res->status;
    out.body = std::move(res->body);
    return out;
}

void work(std::shared_ptr<HttpClientTransport::Shared> s) {
    httplib::Client client(s->server);
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kIoSeconds, 0);
    client.set_write_timeout(kIoSeconds, 0);
    client.set_keep_alive(true);
    for (;;) {
        std::pair<HttpRequest, HttpTransport::Done> job;
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            s->wake.wait(lock, [&] { return !s->queue || !s->work.empty(); });
            if (!s->queue) return;
            job = std::move(s->work.front());
            s->work.pop_front();
        }
        HttpResponse answer = perform(client, job.first);
        std::lock_guard<std::mutex> lock(s->mutex);
        // The transport may have gone while the request ran unlocked. Posting under the mutex its
        // destructor also takes means an answer is either queued before that destructor's cancel()
        // or dropped here.
        if (!s->queue) return;
        s->queue->post([fn = std::move(job.second), a = std::move(answer)] { fn(a); }, s->owner);
    }
}

}  // namespace

HttpClientTransport::HttpClientTransport(CallbackQueue& queue, std::string server)
    : shared_(std::make_shared<Shared>()) {
    shared_->queue = &queue;
    shared_->owner = this;
    shared_->server = std::move(server);
    std::thread(work, shared_).detach();
}

HttpClientTransport::~HttpClientTransport() {
    CallbackQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        queue = shared_->queue;
        shared_->queue = nullptr;
        shared_->work.clear();
    }
    shared_->wake.notify_all();
    if (queue) queue->cancel(this);
}

void HttpClientTransport::send(HttpRequest request, Done done) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->work.emplace_back(std::move(request), std::move(done));
    }
    shared_->wake.notify_one();
}

}  // namespace engine::desktop
