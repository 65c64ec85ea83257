#pragma once
// How a widget reports a new value: its content calls (dynamic ones get the value) and
// its code listeners, guarded so a failing call is logged and skipped.
#include <string>

#include "platform/event.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/listeners.h"

namespace engine {

inline EventArg eventArg(bool v) {
    EventArg a;
    a.kind = ArgKind::Bool;
    a.b = v;
    return a;
}
inline EventArg eventArg(int v) {
    EventArg a;
    a.kind = ArgKind::Int;
    a.i = v;
    return a;
}
inline EventArg eventArg(float v) {
    EventArg a;
    a.kind = ArgKind::Float;
    a.f = v;
    return a;
}
inline EventArg eventArg(const std::string& v) {
    EventArg a;
    a.kind = ArgKind::String;
    a.s = v;
    return a;
}

template <class V, class... Args>
void notifyValue(Component& sender, const Event& event, const Listeners<Args...>& listeners, const V& value) {
    EventArg arg = eventArg(value);
    sender.world().guarded(sender, kEventCall, [&] {
        event.invoke(arg);
        listeners(value);
    });
}

// The same for an event without a value.
inline void notifyEvent(Component& sender, const Event& event, const Listeners<>& listeners) {
    sender.world().guarded(sender, kEventCall, [&] {
        event.invoke();
        listeners();
    });
}

// Reads an enum written as one of its names (in the enum's order); anything else is an
// error naming the choices.
template <class E, size_t N>
void readEnumName(const json& j, E& v, const char* const (&names)[N], LoadContext& ctx, const std::string& path,
                  const char* what) {
    std::string choices;
    for (size_t i = 0; i < N; ++i) choices += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + names[i] + "\"";
    if (!j.is_string()) {
        ctx.error(path, std::string("expected ") + what + " (" + choices + "), got " + j.type_name());
        return;
    }
    std::string s = j.get<std::string>();
    for (size_t i = 0; i < N; ++i)
        if (s == names[i]) {
            v = static_cast<E>(i);
            return;
        }
    ctx.error(path, "expected " + choices + ", got \"" + s + "\"");
}

}  // namespace engine
