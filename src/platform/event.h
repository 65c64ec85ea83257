#pragma once
// A configurable event: calls set up in content (an object, a component type on it, an
// operation by name and an optional argument), plus listeners added by code at run time.
// Buttons, toggles, sliders, animation events and contact relays use it.
#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/type_info.h"

namespace engine {

struct EventCall {
    Handle<Object> target;
    std::string component;  // registered type name
    std::string method;
    EventArg arg;
    bool dynamic = false;  // no argument set: takes the value the sender passes
};

class Event {
public:
    std::vector<EventCall> calls;  // from content; copied with the object

    // Listeners from code are not settings: copies of the object do not inherit them.
    Event() = default;
    Event(const Event& o) : calls(o.calls) {}
    Event& operator=(const Event& o) {
        calls = o.calls;
        return *this;
    }
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    bool empty() const { return calls.empty() && listeners_.empty(); }
    // Runs every call in order; a call whose target is gone is logged and skipped.
    void invoke() const;
    // The same, with a value that replaces each call's own argument where the kinds match
    // (a toggle passes its state, a slider its value).
    void invoke(const EventArg& dynamicArg) const;

private:
    void run(const EventArg* dynamicArg) const;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
