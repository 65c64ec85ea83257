/*
 * Holds typed values in memory and saves changes through an optional backend. Setters and deletes
 * alter the slots at once and list them as dirty; commitFrame and flush turn that list into one
 * batch, and settle clears it only once the backend has accepted it. Reads are answered from the
 * slots alone. Without a backend, or after it is taken over, the same calls go on working, but
 * changes last only as long as the object.
 */
#include "platform/store.h"

#include <algorithm>
#include <limits>

#include "platform/bits.h"
#include "platform/log.h"

namespace engine {

const char* storeTypeName(StoreType type) {
    switch (type) {
        case StoreType::Int: return "int";
        case StoreType::Float: return "float";
        case StoreType::String: return "string";
    }
    return "?";
}

// Decodes each sequence and checks the result, not just the byte pattern. C3 A9 gives (3 << 6) |
// 0x29 = 0xE9 and passes; C1 81 gives 0x41, below the two-byte minimum of 0x80, and fails as
// overlong. Surrogates and values above 0x10FFFF fail too. Empty text is valid.
bool isUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) continue;
        int more;
        unsigned min, cp;
        if ((c & 0xe0) == 0xc0) { more = 1; min = 0x80; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { more = 2; min = 0x800; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { more = 3; min = 0x10000; cp = c & 0x07; }
        else return false;
        // Checked before the loop so that a sequence cut off at the end is not read past the
        // buffer.
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        p += more;
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    }
    return true;
}

bool StoreValue::operator==(const StoreValue& o) const {
    if (type != o.type) return false;
    switch (type) {
        case StoreType::Int: return i == o.i;
        // Comparing bits makes a NaN equal to itself and keeps 0 and -0 apart, which a plain float
        // comparison would not.
        case StoreType::Float: return floatBits(f) == floatBits(o.f);
        case StoreType::String: return s == o.s;
    }
    return false;
}

Store::Store() = default;

Store::Store(std::unique_ptr<StoreBackend> backend, StoreLog log)
    : backend_(std::move(backend)), log_(std::move(log)) {
    if (!backend_) return;
    for (StoreEntry& e : backend_->load()) {
        // If the backend returns a key twice, the later value wins and the key is counted once.
        auto [it, inserted] = slots_.try_emplace(std::move(e.key));
        it->second.value = std::move(e.value);
        if (inserted) ++count_;
    }
}

Store::Store(std::vector<StoreEntry> entries, std::string whyNotKept) : whyNotKept_(std::move(whyNotKept)) {
    for (StoreEntry& e : entries) {
        auto [it, inserted] = slots_.try_emplace(std::move(e.key));
        it->second.value = std::move(e.value);
        if (inserted) ++count_;
    }
}

std::unique_ptr<Store> Store::heldElsewhere(std::vector<StoreEntry> entries, std::string whyNotKept) {
    auto store = std::make_unique<Store>(std::move(entries), std::move(whyNotKept));
    store->heldElsewhere_ = true;
    return store;
}

Store::~Store() {
    // undurable_ covers changes already committed without the durable flag, which still need a
    // last durable commit.
    if (pending() || undurable_) flush();
}

void Store::say(const StoreLog& log, const std::string& line) {
    if (log) log(line);
    else logLine(line);
}

const StoreValue* Store::find(std::string_view key) const {
    auto it = slots_.find(key);
    if (it == slots_.end() || !it->second.present) return nullptr;
    return &it->second.value;
}

// A value of another type reads as the default, with no conversion; the other getters do the same.
std::int32_t Store::getInt(std::string_view key, std::int32_t def) const {
    const StoreValue* v = find(key);
    return v && v->type == StoreType::Int ? v->i : def;
}

float Store::getFloat(std::string_view key, float def) const {
    const StoreValue* v = find(key);
    return v && v->type == StoreType::Float ? v->f : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
    const StoreValue* v = find(key);
    return v && v->type == StoreType::String ? v->s : std::string(def);
}

bool Store::hasKey(std::string_view key) const { return find(key) != nullptr; }

void Store::setInt(std::string_view key, std::int32_t value) { write(key, StoreType::Int, value, 0.f, {}); }
std::int32_t Store::addInt(std::string_view key, std::int64_t amount) {
    // Summing in 64 bits lets the clamp see the true total: 2147483640 + 100 is stored as
    // 2147483647 instead of wrapping. A missing or non-int key counts from 0.
    const std::int64_t sum = std::int64_t{getInt(key)} + amount;
    const auto v = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                     std::numeric_limits<std::int32_t>::max()));
    setInt(key, v);
    return v;
}
void Store::setFloat(std::string_view key, float value) { write(key, StoreType::Float, 0, value, {}); }
void Store::setString(std::string_view key, std::string_view value) { write(key, StoreType::String, 0, 0.f, value); }

void Store::write(std::string_view key, StoreType type, std::int32_t i, float f, std::string_view s) {
    auto it = slots_.find(key);
    if (it == slots_.end()) {
        it = slots_.emplace_hint(it, std::string(key), Slot{});
        // Marked absent so that the code below counts it as a new key and does not take its blank
        // value for an unchanged one.
        it->second.present = false;
    }
    Slot& slot = it->second;
    StoreValue& v = slot.value;
    if (slot.present && v.type == type) {
        // Same value again: nothing to write, nothing for displays to redraw.
        switch (type) {
            case StoreType::Int: if (v.i == i) return; break;
            case StoreType::Float: if (floatBits(v.f) == floatBits(f)) return; break;
            case StoreType::String: if (v.s == s) return; break;
        }
    }
    if (!slot.present) ++count_;
    slot.present = true;
    v.type = type;
    v.i = i;
    v.f = f;
    v.s.assign(s.data(), s.size());
    markDirty(it);
}

void Store::markDirty(Map::iterator it) {
    ++revision_;
    // The flag keeps a slot in dirty_ once however often it changes; a second entry would make
    // settle use an iterator it had already erased.
    if (it->second.dirty) return;
    it->second.dirty = true;
    dirty_.push_back(it);
}

void Store::deleteKey(std::string_view key) {
    auto it = slots_.find(key);
    if (it == slots_.end() || !it->second.present) return;
    // Keep the node as a tombstone until the row is gone from the backend.
    it->second.present = false;
    it->second.value.s.clear();
    --count_;
    markDirty(it);
}

void Store::deleteAll() {
    // The backend wipes every row anyway, so tombstones and older changes can go.
    if (count_ > 0) ++revision_;
    slots_.clear();
    // These iterators point into the map just emptied, so they must go with it. Keys written after
    // this are listed afresh and saved together with the wipe.
    dirty_.clear();
    count_ = 0;
    deleteAll_ = true;
}

bool Store::commitFrame() { return commit(durableRequested_); }
bool Store::flush() { return commit(true); }

// Returns true when nothing is left to save or there is no backend, false when the backend refused
// the batch. On failure the dirty list and the wipe and rewrite flags stay as they are, so the
// next call builds the batch again from current values.
bool Store::commit(bool durable) {
    std::string why;
    if (backend_ && backend_->takenOver(why)) {
        say(log_, "record: " + why + "; playing on in memory, changes will not be saved");
        // From here on the store is a memory-only one. The old error is cleared as well, since no
        // retry will follow and playerNotice would otherwise keep reporting one.
        backend_.reset();
        heldElsewhere_ = true;
        whyNotKept_ = std::move(why);
        directory_.clear();
        lastError_.clear();
    }
    if (!backend_) {
        durableRequested_ = false;
        settle();
        return true;
    }
    // A durable call goes ahead even with no new changes if the last commit was not durable: after
    // a plain commitFrame, flush still sends an empty batch to the backend with the durable flag
    // set.
    if (!pending() && !rewriteAll_ && !(durable && undurable_)) {
        durableRequested_ = false;
        return true;
    }
    // Checked only when there is something to write, so an idle frame costs nothing.
    std::string what;
    if (!rewriteAll_ && backend_->lost(what)) {
        say(log_, "record: " + what + "; writing the whole record out again");
        rewriteAll_ = true;
    }

    changes_.clear();
    // A rewrite wipes first and then upserts each present slot, so rows of deleted keys disappear
    // without being listed.
    changes_.deleteAll = deleteAll_ || rewriteAll_;
    if (rewriteAll_) {
        for (const auto& [key, slot] : slots_)
            if (slot.present) changes_.upserts.push_back({key, &slot.value});
    } else {
        for (Map::iterator it : dirty_) {
            // After a wipe, a key written and then deleted needs no delete of its own, as its row
            // is already covered.
            if (it->second.present) changes_.upserts.push_back({it->first, &it->second.value});
            else if (!deleteAll_) changes_.deletes.push_back(it->first);
        }
    }
    std::string error;
    bool ok = backend_->commit(changes_, durable, error);
    // The upserts point at values inside the slots, so the batch is emptied before settle can
    // erase any of them.
    changes_.clear();
    if (!ok) {
        if (error.empty()) error = "unknown error";
        // Once per run of failures, not once per frame. A durable request stays asked for.
        if (failedCommits_++ == 0)
            say(log_, "record: could not save (" + error + "); changes are kept and saving is retried every frame");
        lastError_ = std::move(error);
        return false;
    }
    if (failedCommits_ > 0)
        say(log_, "record: saved again after " + std::to_string(failedCommits_) + " failed attempt(s)");
    failedCommits_ = 0;
    lastError_.clear();
    // A durable commit settles earlier non-durable ones too; a plain one leaves work for the next
    // flush or the destructor.
    undurable_ = !durable;
    durableRequested_ = false;
    rewriteAll_ = false;
    settle();
    return true;
}

// After a successful commit: tombstones go, everything else is clean.
void Store::settle() {
    for (Map::iterator it : dirty_) {
        if (it->second.present) it->second.dirty = false;
        else slots_.erase(it);
    }
    dirty_.clear();
    deleteAll_ = false;
}

// The order matters: a store held elsewhere usually has a whyNotKept_ text as well, so the more
// specific notice is tested first. Each result is a literal or empty, so the view does not depend
// on the store's lifetime.
std::string_view Store::playerNotice() const {
    if (lastCommitFailed()) return "Progress could not be saved - retrying";
    if (heldElsewhere_) return "The game is open elsewhere - progress will not be saved";
    if (!whyNotKept_.empty()) return "Progress cannot be saved on this device";
    if (!fileError_.empty()) return "The run's replay could not be saved";
    return {};
}

std::vector<StoreEntry> Store::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(count_);
    for (const auto& [key, slot] : slots_)
        if (slot.present) out.push_back({key, slot.value});
    return out;
}

}  // namespace engine
