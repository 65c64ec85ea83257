/*
 * Turns JSON content into component fields and event calls, and later runs those calls. Component
 * types register themselves by name, and loaders and events look up their fields and operations
 * through that one registry. Readers report bad input through LoadContext with its JSON path and
 * carry on, so one pass can collect several errors. Object references are not resolved while
 * reading: they are queued as fixups, whose callbacks store the target later. Event::run then
 * depends on those targets being set, and looks the type and operation up again by name.
 */
#include "platform/reflect.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/log.h"
#include "platform/scene.h"

namespace engine {

// ---- registry ---------------------------------------------------------------------------

uint32_t nextTypeIndex() {
    static std::atomic<uint32_t> next{0};
    // fetch_add returns the value before the addition, so the first caller gets 0. Relaxed order
    // is enough because only the number's uniqueness matters; no other data is published through
    // it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, because VORSILT_REGISTER adds types from static initialisers in other
    // source files, and their order across files is not fixed.
    static TypeRegistry r;
    return r;
}

// Keeps the pointer, so the info must outlive the registry and have its final name by now.
// Registration strips namespaces, so a::Door and b::Door share the key "Door" and the later one
// replaces the earlier.
void TypeRegistry::add(TypeInfo* info) { types_[info->name] = info; }

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// Both components must be of the type `info` describes, since the copy functions cast without
// checking. Handles are copied as they are; pointing them into a copied tree is the separate remap
// step.
void copyReflectedFields(const TypeInfo& info, Component& dst, const Component& src) {
    for (const auto& f : info.fields) f.copy(dst, src);
    // The enabled state is not among the listed fields. It is set last, so whatever reacts to the
    // change finds the copied values in place.
    dst.setEnabled(src.enabled());
}

// ---- reading values -----------------------------------------------------------------------

void LoadContext::error(const std::string& jsonPath, const std::string& message) const {
    std::string line = file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + message;
    if (errors) errors->push_back(line);
    else logLine(line);
}

void LoadContext::requireResource(const std::string& kind, const std::string& name, const std::string& jsonPath) const {
    if (!resources || name.empty()) return;
    auto it = resources->find(kind);
    if (it == resources->end()) return;
    // Needs each kind's list sorted ascending; in an unsorted one the search could miss a name
    // that exists.
    if (!std::binary_search(it->second.begin(), it->second.end(), name)) error(jsonPath, "unknown " + kind + " '" + name + "'");
}

// Lists are searched to any depth, so [1, [2, -3]] gives true. Zero passes, -0.0 included.
bool hasNegativeNumber(const json& j) {
    if (j.is_number()) return j.get<double>() < 0;
    if (j.is_array())
        for (const auto& e : j)
            if (hasNegativeNumber(e)) return true;
    return false;
}

// `out` needs room for maxCount floats. Slots beyond the list's length keep the caller's defaults,
// and a failure midway leaves earlier slots overwritten, so callers pass a temporary and copy it
// only on true.
bool readFloats(const json& j, float* out, int minCount, int maxCount, LoadContext& ctx, const std::string& path) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > maxCount) {
        ctx.error(path, "expected a list of " + std::to_string(minCount) +
                            (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers");
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.error(path + "/" + std::to_string(i), "expected a number, got " + std::string(j[i].type_name()));
            return false;
        }
        if (!fitsFloat(j[i].get<double>())) {
            ctx.error(path + "/" + std::to_string(i), "the number " + j[i].dump() + " is out of range");
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

void Codec<Color>::read(const json& j, Color& v, LoadContext& ctx, const std::string& path) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                  s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) {
            ctx.error(path, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
            return;
        }
        // Two hex digits to 0..1. "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with
        // alpha 1 as there is no fourth pair. The check above guarantees that strtol sees only hex
        // digits.
        auto byte = [&](size_t at) { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
        v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    // Alpha starts at 1, so a list of three numbers is opaque.
    float f[4] = {0, 0, 0, 1};
    if (readFloats(j, f, 3, 4, ctx, path)) v = {f[0], f[1], f[2], f[3]};
}

void readObjectReference(const json& j, LoadContext& ctx, const std::string& path, std::function<void(Object*)> assign,
                         std::function<bool(Object*)> accept, const std::string& wanted) {
    // Null queues nothing, so the value keeps what it held.
    if (j.is_null()) return;
    LoadContext::Fixup f;
    f.jsonPath = path;
    f.assign = std::move(assign);
    f.accept = std::move(accept);
    f.wanted = wanted;
    // Root and file are stored with the fixup because it is resolved later, when the context may
    // have moved on to another file.
    f.root = ctx.root;
    f.file = ctx.file;
    if (j.is_string()) {
        f.objectPath = j.get<std::string>();
    } else if (j.is_object() && j.size() == 1 && j.contains("path") && j["path"].is_string()) {
        f.objectPath = j["path"].get<std::string>();
    } else if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
        f.templateName = j["template"].get<std::string>();
    } else {
        ctx.error(path, "expected a reference: \"Path/To/Object\", {\"path\": ...} or {\"template\": ...}");
        return;
    }
    ctx.fixups.push_back(std::move(f));
}

void Codec<Event>::read(const json& j, Event& v, LoadContext& ctx, const std::string& path) {
    if (!j.is_array()) {
        ctx.error(path, "expected a list of calls");
        return;
    }
    // Sized once before reading, so the indexes held by the fixups stay right. A faulty entry
    // keeps its slot, and the calls after it are still read.
    v.calls.assign(j.size(), EventCall{});
    for (size_t i = 0; i < j.size(); ++i) {
        const json& c = j[i];
        std::string p = path + "/" + std::to_string(i);
        if (!c.is_object()) {
            ctx.error(p, "expected {\"target\", \"component\", \"method\"}");
            continue;
        }
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
                ctx.error(p + "/" + it.key(), "unknown field '" + it.key() + "' of a call");
        if (!c.contains("component") || !c["component"].is_string() || !c.contains("method") || !c["method"].is_string()) {
            ctx.error(p, "a call needs \"component\" and \"method\" names");
            continue;
        }
        EventCall& call = v.calls[i];
        call.component = c["component"].get<std::string>();
        call.method = c["method"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(call.component);
        if (!type) {
            ctx.error(p + "/component", "unknown component type '" + call.component + "'");
            continue;
        }
        const MethodInfo* m = type->method(call.method);
        if (!m) {
            ctx.error(p + "/method", call.component + " has no operation '" + call.method + "'");
            continue;
        }
        call.arg.kind = m->arg;
        const json* a = c.contains("arg") ? &c["arg"] : nullptr;
        if (m->arg != ArgKind::None && !a) {
            call.dynamic = true;  // the sender's value (a toggle's state, a slider's value)
        } else if (a) {
            std::string ap = p + "/arg";
            switch (m->arg) {
                case ArgKind::None: ctx.error(ap, call.component + "." + call.method + " takes no argument"); break;
                case ArgKind::Int: Codec<int>::read(*a, call.arg.i, ctx, ap); break;
                case ArgKind::Float: Codec<float>::read(*a, call.arg.f, ctx, ap); break;
                case ArgKind::Bool: Codec<bool>::read(*a, call.arg.b, ctx, ap); break;
                case ArgKind::String: Codec<std::string>::read(*a, call.arg.s, ctx, ap); break;
            }
        }
        std::string comp = call.component;
        static const json kNoTarget("");
        // The callback holds a reference to `v` and an index, so the event must stay at the same
        // address until the fixups are resolved.
        readObjectReference(
            c.contains("target") ? c["target"] : kNoTarget, ctx, p + "/target", [&v, i](Object* o) { v.calls[i].target = o; },
            [type](Object* o) { return o->getComponent(*type) != nullptr; }, "an object with " + comp);
    }
}

// ---- events -----------------------------------------------------------------------------

void Event::invoke() const { run(nullptr); }
void Event::invoke(const EventArg& dynamicArg) const { run(&dynamicArg); }

void Event::run(const EventArg* dynamicArg) const {
    // Copy: a call may change this event (a button whose panel is destroyed).
    std::vector<EventCall> snapshot = calls;
    for (const EventCall& c : snapshot) {
        Object* target = c.target.get();
        const TypeInfo* type = TypeRegistry::instance().find(c.component);
        const MethodInfo* m = type ? type->method(c.method) : nullptr;
        Component* comp = (target && type) ? target->getComponent(*type) : nullptr;
        // Also catches calls whose type or operation was unknown when read, since those stay in
        // the list.
        if (!comp || !m) {
            logLine("Event call " + c.component + "." + c.method + " skipped: its target is missing");
            continue;
        }
        EventArg arg = c.arg;
        // The sender's value is used only if its kind matches the operation's, as the call
        // functions read just the member for their own kind. Otherwise the stored argument goes
        // out.
        if (c.dynamic && dynamicArg && dynamicArg->kind == m->arg) arg = *dynamicArg;
        comp->world().guarded(*comp, kEventCall, [&] { m->call(*comp, arg); });
    }
    std::vector<std::function<void()>> ls = listeners_;
    for (auto& l : ls) l();
}

}  // namespace engine
