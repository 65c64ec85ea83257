#pragma once
// The runs waiting to reach the online service, kept in the record (one JSON text under
// kQueueKey), so a run finished offline, or just before the game closed, is sent at a
// later launch. Each item names its replay file in the record's replays folder; the file
// is kept while the item waits (the replay files' pruning asks queuedFiles). An item ends
// accepted (with the server's own score) or refused (with its reason), and stays listed
// for the Scores screen until it is one of more than kKeptDone ended items.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Store;

namespace submissions {

inline constexpr const char* kQueueKey = "svc.online.queue";
inline constexpr int kKeptDone = 50;
inline constexpr int kMaxQueued = 500;  // a device offline for months still keeps its best

struct Item {
    enum State { Queued = 0, Accepted = 1, Refused = 2 } state = Queued;
    std::string file;    // name in the replays folder
    std::string reason;  // why it was refused
    int64_t score = 0;   // as the server played it, once accepted
};

// What the record holds; an unreadable queue reads as empty (and is kept aside when next
// written, so nothing is lost).
std::vector<Item> items(const Store& store);
void setItems(Store& store, const std::vector<Item>& items);

// Adds a run's replay; false when it is queued already (a file is sent once) or the
// name is not a plain file name.
bool enqueue(Store& store, const std::string& file);
// The first item still waiting, or null.
const Item* firstQueued(const std::vector<Item>& items);
// Ends a waiting item; false when it is not waiting.
bool finish(Store& store, const std::string& file, Item::State state, int64_t score, const std::string& reason);
// Files that must not be pruned: those still waiting.
std::vector<std::string> queuedFiles(const Store& store);
// The item of `file`, if listed.
bool find(const Store& store, const std::string& file, Item& out);

}  // namespace submissions
}  // namespace engine
