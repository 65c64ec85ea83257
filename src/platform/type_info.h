#pragma once
// What the engine knows about each component type: its name, how to make and copy one,
// which callbacks it overrides (only those are dispatched), and its settings and
// operations by name (filled in by the type's `reflect`, see reflect.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/handle.h"


namespace engine {

class Collider;
class Component;
struct LoadContext;
struct EventArg;

enum Callback : uint32_t {
    kOnCreate = 1u << 0,
    kOnEnable = 1u << 1,
    kOnStart = 1u << 2,
    kOnFrame = 1u << 3,
    kOnLateFrame = 1u << 4,
    kOnPhysicsStep = 1u << 5,
    kOnTriggerEnter = 1u << 6,
    kOnTriggerStay = 1u << 7,
    kOnTriggerExit = 1u << 8,
    kOnDisable = 1u << 9,
    kOnDestroy = 1u << 10,
    kOnTrigger3D = 1u << 11,
    kRoutineStep = 1u << 20,  // not callbacks: for log lines about routines and event calls
    kEventCall = 1u << 21,
};
const char* callbackName(uint32_t callback);

// Remaps references inside a copied tree: given what a reference points at, returns what
// it should point at now (the same pointer when it points outside the copied tree).
using RemapFn = std::function<Live*(Live*)>;

// Type-erased JSON value, so this header needs no JSON include.
struct JsonRef {
    const void* json = nullptr;
};

struct FieldInfo {
    std::string name;
    std::string kind;  // for `check-content --list-types`
    std::function<void(Component&, JsonRef, LoadContext&, const std::string& path)> read;
    std::function<void(Component&, const RemapFn&)> remap;  // null when the field holds no reference
    std::function<void(Component&, const Component&)> copy;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct EventArg {
    ArgKind kind = ArgKind::None;
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const EventArg&)> call;
};

struct TypeInfo {
    static constexpr uint32_t kNoIndex = ~0u;
    std::string name;
    uint32_t index = kNoIndex;  // small and unique to this type, in the order types were first used
    uint32_t callbacks = 0;
    // Types with a lower order run their onStart, onFrame, onLateFrame and onPhysicsStep
    // before those with a higher one; within an order, creation order decides.
    int executionOrder = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool reflected = false;

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
};

// Every registered type by name (content refers to them so).
class TypeRegistry {
public:
    static TypeRegistry& instance();
    void add(TypeInfo* info);
    const TypeInfo* find(const std::string& name) const;
    const std::map<std::string, TypeInfo*>& all() const { return types_; }

private:
    std::map<std::string, TypeInfo*> types_;
};

template <class T>
constexpr uint32_t callbackMaskOf() {
    uint32_t m = 0;
    // A type overrides a callback exactly when the member's class is no longer Component.
    if constexpr (!std::is_same_v<decltype(&T::onCreate), void (Component::*)()>) m |= kOnCreate;
    if constexpr (!std::is_same_v<decltype(&T::onEnable), void (Component::*)()>) m |= kOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::onStart), void (Component::*)()>) m |= kOnStart;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) m |= kOnFrame;
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) m |= kOnLateFrame;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) m |= kOnPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>) m |= kOnTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>) m |= kOnTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>) m |= kOnTriggerExit;
    if constexpr (!std::is_same_v<decltype(&T::onTrigger3DEnter), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::onTrigger3DStay), void (Component::*)(Collider&)>)
        m |= kOnTrigger3D;
    if constexpr (!std::is_same_v<decltype(&T::onDisable), void (Component::*)()>) m |= kOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::onDestroy), void (Component::*)()>) m |= kOnDestroy;
    return m;
}

void copyReflectedFields(const TypeInfo& info, Component& dst, const Component& src);
uint32_t nextTypeIndex();

// The TypeInfo of T, made on first use. Registration (VORSILT_REGISTER in the type's
// .cpp) adds it to the registry under its name and fills in its settings.
template <class T>
TypeInfo& typeInfo() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo();  // lives for the whole process
        t->name = demangledTypeName(typeid(T).name());
        t->index = nextTypeIndex();
        t->callbacks = callbackMaskOf<T>();
        if constexpr (std::is_default_constructible_v<T>) {
            t->create = [] { return std::unique_ptr<Component>(new T()); };
            t->clone = [t](const Component& src) -> std::unique_ptr<Component> {
                (void)t;  // used only by types that cannot be copied whole
                if constexpr (std::is_copy_constructible_v<T>) {
                    return std::unique_ptr<Component>(new T(static_cast<const T&>(src)));
                } else {
                    auto c = std::unique_ptr<Component>(new T());
                    copyReflectedFields(*t, *c, src);
                    return c;
                }
            };
        }
        t->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return t;
    }();
    return *info;
}

}  // namespace engine
