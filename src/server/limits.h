#pragma once
// Rate limits: a token bucket per key (an address, a player), in this process's memory.
// Several server processes each keep their own, so the limits hold per process; the map
// is bounded, so a flood of new keys cannot grow it without end.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorsilt::server {

class RateLimit {
public:
    // `perSecond` tokens come back each second, up to `burst`.
    RateLimit(double perSecond, double burst, std::size_t maxKeys = 100000)
        : perSecond_(perSecond), burst_(burst), maxKeys_(maxKeys) {}
    // Takes a token for `key`; false when its bucket is empty.
    bool take(const std::string& key) {
        if (perSecond_ <= 0) return true;  // no limit
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(mutex_);
        if (buckets_.size() >= maxKeys_ && !buckets_.count(key)) forgetIdle(now);
        auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
        Bucket& b = it->second;
        if (!fresh) b.tokens = std::min(burst_, b.tokens + (now - b.at) * perSecond_);
        b.at = now;
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double tokens, at;
    };
    void forgetIdle(double now) {
        // Full buckets are the same as none; when even that frees nothing, everyone starts
        // afresh rather than the map growing.
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = it->second.tokens + (now - it->second.at) * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
        if (buckets_.size() >= maxKeys_) buckets_.clear();
    }
    double perSecond_, burst_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace vorsilt::server
