#pragma once
// Weak, generation-checked references. Everything the game points at (objects and
// components) is "live": it owns a slot in one table, and a handle is {slot + 1,
// generation}. A destroyed thing bumps its slot's generation, so every handle to it reads
// as missing from then on, and a reused slot is never mistaken for the old occupant.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;
class Component;

// Raised when game code follows a reference that no longer exists. The callback
// dispatcher catches it, logs one line and skips the rest of that callback.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

std::string demangledTypeName(const char* mangled);

class Live {
public:
    Live();
    Live(const Live&);  // a copy is a new thing with a slot of its own
    Live& operator=(const Live&) { return *this; }
    virtual ~Live();

    uint32_t liveIndex() const { return index_; }
    uint32_t liveGeneration() const { return generation_; }

    // Looks a slot up; nullptr when it no longer holds that generation.
    static Live* resolve(uint32_t indexPlusOne, uint32_t generation);

private:
    uint32_t index_ = 0;       // slot + 1
    uint32_t generation_ = 0;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}  // NOLINT: lets code write `ref = nullptr`
    Handle(const T* p) {       // NOLINT: a live thing converts to a handle to itself
        if (p) {
            index_ = p->liveIndex();
            generation_ = p->liveGeneration();
        }
    }
    Handle(const T& r) : Handle(&r) {}  // NOLINT
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& o) : Handle(o.get()) {  // NOLINT: upcast
        if (!o.get()) { index_ = o.rawIndex(); generation_ = o.rawGeneration(); }
    }

    T* get() const {
        Live* l = Live::resolve(index_, generation_);
        return l ? static_cast<T*>(l) : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    // Following a missing reference raises MissingReference.
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    T& deref() const {
        T* p = get();
        if (!p) throwMissing();
        return *p;
    }
    bool isNull() const { return index_ == 0; }  // never set, as opposed to destroyed
    void reset() { index_ = generation_ = 0; }
    uint32_t rawIndex() const { return index_; }
    uint32_t rawGeneration() const { return generation_; }
    uint64_t packed() const { return (static_cast<uint64_t>(index_) << 32) | generation_; }
    static Handle fromPacked(uint64_t v) {
        Handle h;
        h.index_ = static_cast<uint32_t>(v >> 32);
        h.generation_ = static_cast<uint32_t>(v);
        return h;
    }
    bool operator==(const Handle& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    bool operator==(const T* p) const { return get() == p; }

private:
    [[noreturn]] void throwMissing() const {
        throw MissingReference(index_ == 0 ? "unset reference to " + demangledTypeName(typeid(T).name())
                                           : "destroyed " + demangledTypeName(typeid(T).name()));
    }
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
