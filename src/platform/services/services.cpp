/*
 * Carries answers from the services back to the game and holds the current set of services.
 * Implementations post closures into one shared queue; a world module pumps it each update, and
 * the closures run there. Advert listeners are kept in a separate list that tolerates changes
 * while it is being walked. The set starts with fakes wired to the queue, and the setters swap in
 * other implementations one at a time.
 */
#include "platform/services/services.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"

namespace engine {

// ---- CallbackQueue -------------------------------------------------------------------

void CallbackQueue::post(std::function<void()> fn, const void* owner) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::move(fn), owner});
}

void CallbackQueue::cancel(const void* owner) {
    // Null marks entries without an owner, so letting it through would drop all of those.
    if (!owner) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(queue_, [owner](const Entry& e) { return e.owner == owner; });
    // A pump in progress (this is called from one of its callbacks) skips them too.
    for (auto& e : running_)
        if (e.owner == owner) e.fn = nullptr;
}

int CallbackQueue::pump() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return 0;
        // Only the swap is done under the lock. Callbacks run unlocked, because one that calls
        // post() or cancel() would otherwise lock the same non-recursive mutex again. What they
        // post lands in queue_, not in the batch being run.
        running_.swap(queue_);
    }
    int ran = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        // Moved out first: the callback may cancel entries of running_.
        std::function<void()> fn = std::move(running_[i].fn);
        // Empty here means cancel() cleared the entry after the batch was taken; it is not counted
        // in the result.
        if (!fn) continue;
        ++ran;
        try {
            fn();
        } catch (const std::exception& e) {
            logLine(std::string("A platform service callback failed: ") + e.what());
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_.clear();
    return ran;
}

std::size_t CallbackQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Entries already taken by a running pump are not counted.
    return queue_.size();
}

// ---- adverts ---------------------------------------------------------------------------

const char* advertResultName(AdvertResult r) {
    switch (r) {
        case AdvertResult::Failed: return "Failed";
        case AdvertResult::Skipped: return "Skipped";
        case AdvertResult::Finished: return "Finished";
    }
    return "?";
}

void Adverts::addListener(AdvertListener* listener) {
    if (!listener) return;
    // Only a live entry counts as a duplicate. A dead one whose component is gone may hold the
    // same address as a new listener, and must not block it.
    for (const auto& e : listeners_)
        if (e.listener == listener && alive(e)) return;
    // Looked up now, while the listener is surely alive.
    const Component* owner = dynamic_cast<const Component*>(listener);
    // A listener that is no component is stored as not owned, so it stays until removeListener()
    // and must call that before it dies.
    listeners_.push_back({listener, Handle<Component>(owner), owner != nullptr});
}

void Adverts::removeListener(AdvertListener* listener) {
    for (auto& e : listeners_)
        if (e.listener == listener) e.listener = nullptr;
    // During a notify the entry is only nulled, since erasing would shift the indexes the loop is
    // using; the guard there erases it later.
    if (!notifying_) std::erase_if(listeners_, [](const Entry& e) { return !e.listener; });
}

std::size_t Adverts::listenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(listeners_.begin(), listeners_.end(), [this](const Entry& e) { return alive(e); }));
}

void Adverts::notify(const std::function<void(AdvertListener&)>& fn) {
    struct Guard {
        Adverts* a;
        ~Guard() {
            Adverts* self = a;
            // Only the outermost notify erases, as an outer loop may still be indexing the list.
            // Being a destructor, this also runs when a listener throws.
            if (--self->notifying_ == 0)
                std::erase_if(self->listeners_, [self](const Entry& e) { return !self->alive(e); });
        }
    } guard{this};
    ++notifying_;
    // The count is fixed up front: with 3 listeners, a fourth added by one of them is not called
    // this time. Indexes are used because that addition may reallocate the vector.
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!alive(listeners_[i])) continue;
        fn(*listeners_[i].listener);
    }
}

// ---- Services --------------------------------------------------------------------------

Services::Services() : callbacks_(std::make_unique<CallbackQueue>()) {
    // The queue is made in the initialiser list, so it exists before the fakes that are given a
    // reference to it.
    CallbackQueue& q = *callbacks_;
    gameService_ = std::make_unique<FakeGameService>(q);
    sharing_ = std::make_unique<FakeSharing>(q);
    storeReview_ = std::make_unique<FakeStoreReview>();
    adverts_ = std::make_unique<FakeAdverts>(q);
    dailyRewards_ = std::make_unique<FakeDailyRewards>(q);
    addressOpener_ = std::make_unique<FakeAddressOpener>();
    vibration_ = std::make_unique<FakeVibration>();
    video_ = std::make_unique<FakeVideo>(q);
}

Services::~Services() = default;

namespace {
template <class T>
void replace(std::unique_ptr<T>& slot, std::unique_ptr<T> s) {
    // The old service is destroyed here, so a reference obtained from its getter earlier must not
    // be used afterwards.
    if (s) slot = std::move(s);
}
}  // namespace

void Services::setGameService(std::unique_ptr<GameService> s) { replace(gameService_, std::move(s)); }
void Services::setSharing(std::unique_ptr<Sharing> s) {
    if (!s) return;
    // Read from the old sharing before it is replaced; a source the new one already has is kept.
    if (!s->screenshotSource()) s->setScreenshotSource(sharing_->screenshotSource());
    sharing_ = std::move(s);
}
void Services::setStoreReview(std::unique_ptr<StoreReview> s) { replace(storeReview_, std::move(s)); }
void Services::setAdverts(std::unique_ptr<Adverts> s) { replace(adverts_, std::move(s)); }
void Services::setDailyRewards(std::unique_ptr<DailyRewards> s) { replace(dailyRewards_, std::move(s)); }
void Services::setAddressOpener(std::unique_ptr<AddressOpener> s) { replace(addressOpener_, std::move(s)); }
void Services::setVibration(std::unique_ptr<Vibration> s) { replace(vibration_, std::move(s)); }
void Services::setVideo(std::unique_ptr<Video> s) { replace(video_, std::move(s)); }

std::unique_ptr<Services> makeDefaultServices() { return std::make_unique<Services>(); }

// ---- the module that pumps them ----------------------------------------------------------

namespace {
// Runs first among the update-phase modules, so what a service answered is seen by
// tweens, animators and widgets in the same frame.
class ServicePump final : public WorldSystem {
public:
    explicit ServicePump(World&) {}
    void update(World& world) override { world.services().pump(); }
};
}  // namespace

VORSILT_WORLD_MODULE(-100, ServicePump);

}  // namespace engine
