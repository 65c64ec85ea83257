/*
 * Keeps one table of slots for live things: constructing one claims a slot, destroying it empties
 * the slot and raises its generation. Lookups compare generations, so a stale handle gives null
 * even when its slot is in use again.
 */
#include "platform/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {
namespace {
struct Slot {
    Live* ptr = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
};
SlotTable& table() {
    // Built on first use, so a live thing constructed during static initialisation already finds
    // it.
    static SlotTable t;
    return t;
}
}  // namespace

std::string demangledTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> p(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && p) ? p.get() : mangled;
    // Keeps what follows the last "::", so "engine::Object" reads "Object".
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

Live::Live() {
    auto& t = table();
    uint32_t slot;
    if (!t.freeList.empty()) {
        slot = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot].ptr = this;
    index_ = slot + 1;
    generation_ = t.slots[slot].generation;
}

Live::Live(const Live&) : Live() {}

Live::~Live() {
    auto& t = table();
    Slot& s = t.slots[index_ - 1];
    s.ptr = nullptr;
    // A handle {1, 1} stops matching once slot 0 moves to generation 2.
    ++s.generation;
    t.freeList.push_back(index_ - 1);
}

Live* Live::resolve(uint32_t indexPlusOne, uint32_t generation) {
    if (indexPlusOne == 0) return nullptr;
    auto& t = table();
    if (indexPlusOne > t.slots.size()) return nullptr;
    const Slot& s = t.slots[indexPlusOne - 1];
    return s.generation == generation ? s.ptr : nullptr;
}

}  // namespace engine
