#pragma once
// Settings by name: how a component type lists its fields and operations for content.
//
//   void PlayerShooting::reflect(engine::Reflect<PlayerShooting>& r) {
//       r.field("start_velocity", &PlayerShooting::start_velocity)
//        .field("bullet", &PlayerShooting::bullet)
//        .method("SetExplodingBulletsChance", &PlayerShooting::SetExplodingBulletsChance);
//   }
//   VORSILT_REGISTER(PlayerShooting);
//
// Field types are read by a Codec<T>; add a specialisation for a new kind of value.
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/shared_state.h"

namespace engine {

using json = nlohmann::json;

// What a loader knows while reading one file.
struct LoadContext {
    std::string file;
    std::vector<std::string>* errors = nullptr;
    World* world = nullptr;
    Object* root = nullptr;  // paths are read from here (a template's root, or nullptr: the scene)
    // References are resolved once the whole tree exists.
    struct Fixup {
        std::string jsonPath;
        std::string objectPath;      // when resolving by path
        std::string templateName;    // when resolving a template
        std::function<void(Object*)> assign;
        std::function<bool(Object*)> accept;  // e.g. has the wanted component
        std::string wanted;          // for the error message
        Object* root = nullptr;
        std::string file;            // where the reference was written (scene fragments)
    };
    std::vector<Fixup> fixups;
    // What one file or scene may still build, so that copies of copies stay finite.
    long long objectBudget = kMaxObjectsPerBuild;
    static constexpr long long kMaxObjectsPerBuild = 100000;
    static constexpr int kMaxObjectDepth = 64;  // objects under objects, copies included
    // Names of resources by kind ("sprite", "sound", "path", "profile", ...) that exist;
    // a kind that is not listed is not checked.
    const std::map<std::string, std::vector<std::string>>* resources = nullptr;

    void error(const std::string& jsonPath, const std::string& message) const;
    void requireResource(const std::string& kind, const std::string& name, const std::string& jsonPath) const;
};

template <class T, class Enable = void>
struct Codec;  // static void read(const json&, T&, LoadContext&, const std::string& path); kind()

// A double that a float holds: finite and within its range.
inline bool fitsFloat(double d) { return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max(); }
// A JSON number that a float holds (get<float>() of anything larger is undefined).
inline bool isFloat(const json& j) { return j.is_number() && fitsFloat(j.get<double>()); }

// A JSON number as a T, when it is whole and T holds it (4294967296 is no int, 2.5 no count).
template <class T>
bool wholeNumber(const json& j, T& out) {
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(L::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<long long>();
        if (i < 0 ? (!L::is_signed || i < static_cast<long long>(L::min()))
                  : static_cast<unsigned long long>(i) > static_cast<unsigned long long>(L::max()))
            return false;
        out = static_cast<T>(i);
        return true;
    }
    if (j.is_number_float()) {
        // Every bound here is a power of two, so the comparisons are exact.
        const double d = j.get<double>(), hi = std::ldexp(1.0, L::digits), lo = L::is_signed ? -hi : 0.0;
        if (!(d >= lo && d < hi) || d != std::trunc(d)) return false;
        out = static_cast<T>(d);
        return true;
    }
    return false;
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* kind() { return "int"; }
    static void read(const json& j, T& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_number()) ctx.error(path, "expected a whole number, got " + std::string(j.type_name()));
        else if (!wholeNumber(j, v))
            ctx.error(path, "expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                                std::to_string(std::numeric_limits<T>::max()) + ", got " + j.dump());
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* kind() { return "float"; }
    static void read(const json& j, T& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_number()) ctx.error(path, "expected a number, got " + std::string(j.type_name()));
        else if (!std::isfinite(j.get<double>()) || (std::is_same_v<T, float> && !fitsFloat(j.get<double>())))
            ctx.error(path, "the number " + j.dump() + " is out of range");
        else v = static_cast<T>(j.get<double>());
    }
};

template <>
struct Codec<bool> {
    static const char* kind() { return "bool"; }
    static void read(const json& j, bool& v, LoadContext& ctx, const std::string& path) {
        if (j.is_boolean()) v = j.get<bool>();
        else ctx.error(path, "expected true or false, got " + std::string(j.type_name()));
    }
};

template <>
struct Codec<std::string> {
    static const char* kind() { return "string"; }
    static void read(const json& j, std::string& v, LoadContext& ctx, const std::string& path) {
        if (j.is_string()) v = j.get<std::string>();
        else ctx.error(path, "expected a string, got " + std::string(j.type_name()));
    }
};

// A number below zero in `j` or in any list inside it.
bool hasNegativeNumber(const json& j);

bool readFloats(const json& j, float* out, int minCount, int maxCount, LoadContext& ctx, const std::string& path);

template <>
struct Codec<Vec2> {
    static const char* kind() { return "vec2"; }
    static void read(const json& j, Vec2& v, LoadContext& ctx, const std::string& path) {
        float f[2] = {v.x, v.y};
        if (readFloats(j, f, 2, 2, ctx, path)) v = {f[0], f[1]};
    }
};

template <>
struct Codec<Vec3> {
    static const char* kind() { return "vec3"; }
    static void read(const json& j, Vec3& v, LoadContext& ctx, const std::string& path) {
        float f[3] = {v.x, v.y, 0};
        if (readFloats(j, f, 2, 3, ctx, path)) v = {f[0], f[1], f[2]};
    }
};

template <>
struct Codec<Color> {
    static const char* kind() { return "color"; }
    // [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
    static void read(const json& j, Color& v, LoadContext& ctx, const std::string& path);
};

template <class U>
struct Codec<std::vector<U>> {
    static std::string kindName() { return std::string("list of ") + Codec<U>::kind(); }
    static const char* kind() {
        static const std::string k = kindName();
        return k.c_str();
    }
    static void read(const json& j, std::vector<U>& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) {
            ctx.error(path, "expected a list, got " + std::string(j.type_name()));
            return;
        }
        v.assign(j.size(), U{});
        for (size_t i = 0; i < j.size(); ++i) Codec<U>::read(j[i], v[i], ctx, path + "/" + std::to_string(i));
    }
};

template <class U>
struct Codec<std::map<std::string, U>> {
    static std::string kindName() { return std::string("map of ") + Codec<U>::kind(); }
    static const char* kind() {
        static const std::string k = kindName();
        return k.c_str();
    }
    static void read(const json& j, std::map<std::string, U>& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_object()) {
            ctx.error(path, "expected an object of named entries, got " + std::string(j.type_name()));
            return;
        }
        v.clear();
        for (auto it = j.begin(); it != j.end(); ++it) Codec<U>::read(it.value(), v[it.key()], ctx, path + "/" + it.key());
    }
};

// A string-keyed map that keeps the order content wrote it in (a JSON object does not):
// [{"key": "Original", "value": ...}, ...]. Later duplicates of a key are errors.
template <class U>
using OrderedMap = std::vector<std::pair<std::string, U>>;

template <class U>
struct Codec<OrderedMap<U>> {
    static std::string kindName() { return std::string("ordered map of ") + Codec<U>::kind(); }
    static const char* kind() {
        static const std::string k = kindName();
        return k.c_str();
    }
    static void read(const json& j, OrderedMap<U>& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) {
            ctx.error(path, "expected a list of {\"key\", \"value\"} entries, got " + std::string(j.type_name()));
            return;
        }
        v.clear();
        std::vector<size_t> from;  // the entry each pair comes from
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            const json& e = j[i];
            if (!e.is_object() || e.size() != 2 || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) {
                ctx.error(at, "expected {\"key\": \"name\", \"value\": ...}");
                continue;
            }
            std::string key = e["key"].get<std::string>();
            bool seen = false;
            for (const auto& kv : v) seen = seen || kv.first == key;
            if (seen) {
                ctx.error(at + "/key", "the key '" + key + "' is already in this map");
                continue;
            }
            v.emplace_back(std::move(key), U{});
            from.push_back(i);
        }
        // The values are read once the map has its final size: a reference is resolved
        // after the whole tree is read, into the value it was read for, which must not
        // have moved by then.
        for (size_t k = 0; k < v.size(); ++k)
            Codec<U>::read(j[from[k]]["value"], v[k].second, ctx, path + "/" + std::to_string(from[k]) + "/value");
    }
};

// An object reference: "Path/To/Object" (from the scene, or from the template's root),
// {"path": "..."} or {"template": "Name"}; null leaves it unset.
void readObjectReference(const json& j, LoadContext& ctx, const std::string& path, std::function<void(Object*)> assign,
                         std::function<bool(Object*)> accept, const std::string& wanted);

template <>
struct Codec<Handle<Object>> {
    static const char* kind() { return "object"; }
    static void read(const json& j, Handle<Object>& v, LoadContext& ctx, const std::string& path) {
        readObjectReference(j, ctx, path, [&v](Object* o) { v = o; }, nullptr, "an object");
    }
};

template <class C>
struct Codec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static const char* kind() {
        static const std::string k = "component " + typeInfo<C>().name;
        return k.c_str();
    }
    static void read(const json& j, Handle<C>& v, LoadContext& ctx, const std::string& path) {
        readObjectReference(
            j, ctx, path, [&v](Object* o) { v = o ? o->getComponent<C>() : nullptr; },
            [](Object* o) { return o->getComponent<C>() != nullptr; }, "an object with " + typeInfo<C>().name);
    }
};

template <>
struct Codec<Event> {
    static const char* kind() { return "event"; }
    // [{"target": "Path", "component": "Type", "method": "Name", "arg": 1}, ...]
    static void read(const json& j, Event& v, LoadContext& ctx, const std::string& path);
};

// Handles inside a value, for remapping copies of a tree.
template <class T>
struct HasHandles : std::false_type {};
template <class T>
struct HasHandles<Handle<T>> : std::true_type {};
template <class U>
struct HasHandles<std::vector<U>> : HasHandles<U> {};
template <class U>
struct HasHandles<std::map<std::string, U>> : HasHandles<U> {};
template <class U>
struct HasHandles<std::pair<std::string, U>> : HasHandles<U> {};
template <>
struct HasHandles<Event> : std::true_type {};

template <class T>
void remapValue(T& v, const RemapFn& f) {
    if constexpr (std::is_same_v<T, Event>) {
        for (auto& c : v.calls) remapValue(c.target, f);
    } else if constexpr (requires { v.get(); v.rawIndex(); }) {
        if (Live* now = v.get()) {
            Live* r = f(now);
            if (r != now) v = static_cast<std::remove_pointer_t<decltype(v.get())>*>(r);
        }
    } else if constexpr (requires { v.first; v.second; }) {
        remapValue(v.second, f);
    } else if constexpr (requires { v.begin()->second; }) {
        for (auto& [k, x] : v) remapValue(x, f);
    } else if constexpr (requires { v.begin(); v.size(); }) {
        for (auto& x : v) remapValue(x, f);
    }
}

template <class T>
class Reflect {
public:
    explicit Reflect(TypeInfo& info) : info_(info) {}

    template <class F, class B>
    Reflect& field(const char* name, F B::*member) {
        static_assert(std::is_base_of_v<B, T>, "a field of this type or one of its bases");
        FieldInfo fi;
        fi.name = name;
        fi.kind = Codec<F>::kind();
        fi.read = [member](Component& c, JsonRef j, LoadContext& ctx, const std::string& path) {
            Codec<F>::read(*static_cast<const json*>(j.json), static_cast<T&>(c).*member, ctx, path);
        };
        if constexpr (HasHandles<F>::value)
            fi.remap = [member](Component& c, const RemapFn& f) { remapValue(static_cast<T&>(c).*member, f); };
        fi.copy = [member](Component& dst, const Component& src) {
            static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
        };
        info_.fields.push_back(std::move(fi));
        return *this;
    }

    // The field just listed takes no negative number: amounts the game adds to a
    // balance (rewards, prices), where a sign slip would mint or drain diamonds.
    Reflect& nonNegative() {
        FieldInfo& f = info_.fields.back();
        f.kind += " (0 or more)";
        f.read = [inner = std::move(f.read)](Component& c, JsonRef j, LoadContext& ctx, const std::string& path) {
            const json& v = *static_cast<const json*>(j.json);
            if (hasNegativeNumber(v)) ctx.error(path, "expected 0 or more, got " + v.dump());
            else inner(c, j, ctx, path);
        };
        return *this;
    }

    Reflect& method(const char* name, void (T::*fn)()) {
        return add(name, ArgKind::None, [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); });
    }
    Reflect& method(const char* name, void (T::*fn)(int)) {
        return add(name, ArgKind::Int, [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.i); });
    }
    Reflect& method(const char* name, void (T::*fn)(float)) {
        return add(name, ArgKind::Float, [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.f); });
    }
    Reflect& method(const char* name, void (T::*fn)(bool)) {
        return add(name, ArgKind::Bool, [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.b); });
    }
    Reflect& method(const char* name, void (T::*fn)(std::string)) {
        return add(name, ArgKind::String, [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }
    Reflect& method(const char* name, void (T::*fn)(const std::string&)) {
        return add(name, ArgKind::String, [fn](Component& c, const EventArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }

private:
    Reflect& add(const char* name, ArgKind k, std::function<void(Component&, const EventArg&)> call) {
        info_.methods.push_back({name, k, std::move(call)});
        return *this;
    }
    TypeInfo& info_;
};

template <class T>
int registerComponentType(const char* name, int executionOrder = 0) {
    TypeInfo& info = typeInfo<T>();
    info.executionOrder = executionOrder;
    std::string n = name;
    auto colon = n.rfind("::");
    info.name = colon == std::string::npos ? n : n.substr(colon + 2);
    if constexpr (requires(Reflect<T>& r) { T::reflect(r); }) {
        Reflect<T> r(info);
        T::reflect(r);
    }
    info.reflected = true;
    TypeRegistry::instance().add(&info);
    return 0;
}

}  // namespace engine

// In the component's .cpp, at namespace scope.
#define VORSILT_REGISTER(T) \
    static const int VORSILT_CONCAT(vorsiltRegistered_, __LINE__) = ::engine::registerComponentType<T>(#T)
// The same, for a type whose callbacks must run before or after others (see TypeInfo).
#define VORSILT_REGISTER_ORDERED(T, order) \
    static const int VORSILT_CONCAT(vorsiltRegistered_, __LINE__) = ::engine::registerComponentType<T>(#T, order)
