/*
 * Keeps the queue of finished runs as a JSON array inside one string value of the store. Nothing
 * stays in memory between calls: an operation parses the whole array, works on that copy and, if
 * it changed something, writes the array back through setItems. A run enters as waiting through
 * enqueue, is picked by firstQueued and ends through finish. Since a change is a read followed by
 * a write, two changes to one store must not overlap.
 */
#include "platform/services/submissions.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/store.h"

namespace engine::submissions {

namespace {

// No slash or backslash passes, so an accepted name stays a single path component; the two dot
// names are ruled out because they mean folders.
bool plainName(const std::string& f) {
    if (f.empty() || f.size() > 128 || f == "." || f == "..") return false;
    return std::all_of(f.begin(), f.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

}  // namespace

std::vector<Item> items(const Store& store) {
    std::vector<Item> out;
    // With exceptions off, malformed text gives a discarded value, which is not an array and so
    // reads as empty.
    const nlohmann::json rows = nlohmann::json::parse(store.getString(kQueueKey, "[]"), nullptr, false);
    if (!rows.is_array()) return out;
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("file") || !row["file"].is_string() || !plainName(row["file"]))
            continue;
        Item it;
        it.file = row["file"];
        const int state = row.contains("state") && row["state"].is_number_integer() ? row["state"].get<int>() : 0;
        // A missing or unknown state, say 7, counts as waiting, so the run is still offered for
        // sending.
        it.state = state == 1 ? Item::Accepted : state == 2 ? Item::Refused : Item::Queued;
        if (row.contains("reason") && row["reason"].is_string()) it.reason = row["reason"];
        if (row.contains("score") && row["score"].is_number_integer()) it.score = row["score"].get<int64_t>();
        out.push_back(std::move(it));
    }
    return out;
}

void setItems(Store& store, const std::vector<Item>& list) {
    if (store.hasKey(kQueueKey) && !nlohmann::json::parse(store.getString(kQueueKey), nullptr, false).is_array()) {
        logLine(std::string("record: the online queue cannot be read; kept as ") + kQueueKey + ".damaged");
        store.setString(std::string(kQueueKey) + ".damaged", store.getString(kQueueKey));
    }
    // The oldest ended items go first; a waiting one is never dropped.
    std::vector<Item> kept = list;
    // enqueue appends, so the front is the oldest. With 52 ended and 3 waiting items, the first
    // two ended ones go and 53 remain.
    long done = std::count_if(kept.begin(), kept.end(), [](const Item& i) { return i.state != Item::Queued; });
    for (auto it = kept.begin(); it != kept.end() && done > kKeptDone;) {
        if (it->state != Item::Queued) {
            it = kept.erase(it);
            --done;
        } else {
            ++it;
        }
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const Item& i : kept) {
        nlohmann::json row{{"file", i.file}, {"state", static_cast<int>(i.state)}};
        if (!i.reason.empty()) row["reason"] = i.reason;
        if (i.state == Item::Accepted) row["score"] = i.score;
        rows.push_back(std::move(row));
    }
    store.setString(kQueueKey, rows.dump());
}

bool enqueue(Store& store, const std::string& file) {
    if (!plainName(file)) return false;
    std::vector<Item> list = items(store);
    // Ended items block a repeat too, for as long as they are listed.
    for (const Item& i : list)
        if (i.file == file) return false;
    const long waiting = std::count_if(list.begin(), list.end(), [](const Item& i) { return i.state == Item::Queued; });
    if (waiting >= kMaxQueued) {
        logLine("online: " + std::to_string(waiting) + " runs already wait to be sent; " + file + " is not queued");
        return false;
    }
    Item it;
    it.file = file;
    list.push_back(std::move(it));
    setItems(store, list);
    return true;
}

// The pointer aims into the caller's list, so that list must outlive it and stay unchanged
// meanwhile.
const Item* firstQueued(const std::vector<Item>& list) {
    for (const Item& i : list)
        if (i.state == Item::Queued) return &i;
    return nullptr;
}

bool finish(Store& store, const std::string& file, Item::State state, int64_t score, const std::string& reason) {
    std::vector<Item> list = items(store);
    for (Item& i : list) {
        // Skipping ended items means a second answer for the same file cannot overwrite the first
        // result.
        if (i.file != file || i.state != Item::Queued) continue;
        i.state = state;
        i.score = score;
        i.reason = reason;
        setItems(store, list);
        return true;
    }
    return false;
}

std::vector<std::string> queuedFiles(const Store& store) {
    std::vector<std::string> out;
    for (const Item& i : items(store))
        if (i.state == Item::Queued) out.push_back(i.file);
    return out;
}

bool find(const Store& store, const std::string& file, Item& out) {
    for (const Item& i : items(store))
        if (i.file == file) {
            out = i;
            return true;
        }
    return false;
}

}  // namespace engine::submissions
