#pragma once
// Objects and components: the scene tree the game is made of.
#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/type_info.h"

namespace engine {

class Scene;
class World;
class Routine;
struct Time;
class Input;
class Random;
class Store;

class Component : public Live {
public:
    Component() = default;
    Component(const Component& o);  // a copy keeps the settings, none of the engine's bookkeeping
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Lifecycle, dispatched only to types that override them, in creation order.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    // Contacts of colliders flagged as "3D": kept apart from the 2D ones.
    virtual void onTrigger3DEnter(Collider&) {}
    virtual void onTrigger3DStay(Collider&) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    Object& object() const { return *object_; }
    Object* objectPtr() const { return object_; }
    const TypeInfo& type() const { return *type_; }
    const std::string& name() const;  // the object's name

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Convenience for game code.
    template <class T> T* getComponent() const;
    World& world() const;
    const Time& time() const;
    Input& input() const;
    Random& random() const;
    Store& store() const;

    // Starts a routine owned by this component: it runs now until its first wait and
    // dies with the component (or when the object is switched off).
    void startRoutine(Routine routine);
    void stopAllRoutines();

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t serial_ = 0;          // creation order
    bool enabled_ = true;
    bool created_ = false;         // onCreate has run
    bool started_ = false;         // onStart has run
    bool enableDelivered_ = false; // onEnable ran and onDisable has not since
    bool destroying_ = false;
    uint32_t reportedMissing_ = 0; // callbacks whose missing references were logged
};

class Object final : public Live {
public:
    std::string name;
    int layer = 0;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view t) const { return tag_ == t; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Object* child(int i) const;
    void setParent(Object* newParent, bool keepWorldPose = true);
    // A direct child by name, or a path "a/b/c" below this object; includes inactive ones.
    Object* findChild(std::string_view nameOrPath) const;
    Object* root();
    bool isDescendantOf(const Object* ancestor) const;

    // Active flags: switched-off objects and everything below them get no callbacks.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // Transform. Local values are relative to the parent; the others are in the world.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerDegrees(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees.x, degrees.y, degrees.z)); }
    Vec3 localEulerAngles() const { return localRotation_.eulerDegrees(); }
    void setLocalEulerAngles(Vec3 d) { setLocalRotation(Quat::euler(d.x, d.y, d.z)); }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    // Bumped on every transform write; physics uses it to see teleports.
    uint32_t transformVersion() const { return transformVersion_; }

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const;
    template <class T> void getComponents(std::vector<T*>& out) const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    Component* getComponent(const TypeInfo& type) const;
    template <class T, class... Args> T& addComponent(Args&&... args);
    Component& addComponent(const TypeInfo& type);
    Component& addComponent(std::unique_ptr<Component> c, const TypeInfo& type);

    Scene& scene() const { return *scene_; }
    World& world() const;
    // Destroy has been asked for; the object goes at the end of the frame.
    bool isDestroyed() const { return destroyRequested_; }
    std::string path() const;  // "Canvas/Score" — for log lines

private:
    friend class Scene;
    friend class World;
    friend class Component;
    explicit Object(Scene& scene, std::string name);
    void refreshActive(bool parentActive);
    bool markActive(bool parentActive);
    void deliverActivation();
    void applyActivation(bool nowActive);
    void markTransformChanged();

    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool activationPending_ = false;  // flag changed; its components have not heard yet
    bool awake_ = false;  // lifecycle runs (false while being built and for stored templates)
    bool destroyRequested_ = false;
    bool tornDown_ = false;  // its destroy callbacks have run; free to go
    uint32_t transformVersion_ = 0;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ---------------------------------------------------------------------

// What dynamic_cast<T*>(c) gives, decided once for each component type rather than at
// every call: the game asks objects for their components by type all the time, and a cast
// that fails walks the type's whole ancestry. A component's TypeInfo is that of its own
// class (every way of adding one passes the class's own), so the same TypeInfo always
// gives the same answer, and a final T can only be its own type.
inline constexpr uint32_t kKindSlots = 1024;  // types past this many are cast every time
template <class T>
inline std::atomic<uint8_t> componentKind[kKindSlots];  // 0 not asked yet, 1 not a T, 2 a T

template <class T>
T* componentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        const TypeInfo& type = c->type();
        if (&type == &typeInfo<std::remove_const_t<T>>()) return static_cast<T*>(c);
        if constexpr (std::is_final_v<T>) {
            return nullptr;
        } else {
            if (type.index >= kKindSlots) return dynamic_cast<T*>(c);
            std::atomic<uint8_t>& known = componentKind<std::remove_const_t<T>>[type.index];
            uint8_t kind = known.load(std::memory_order_relaxed);
            if (kind == 0) {
                kind = dynamic_cast<T*>(c) ? 2 : 1;
                known.store(kind, std::memory_order_relaxed);
            }
            return kind == 2 ? static_cast<T*>(c) : nullptr;
        }
    }
}

template <class T>
T* Object::getComponent() const {
    for (const auto& c : components_)
        if (auto* p = componentAs<T>(c.get()); p && !c->destroying_) return p;
    return nullptr;
}

template <class T>
void Object::getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (auto* p = componentAs<T>(c.get()); p && !c->destroying_) out.push_back(p);
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* p = getComponent<T>()) return p;
    for (Object* ch : children_)
        if (T* p = ch->getComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

template <class T>
void Object::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    getComponents<T>(out);
    for (Object* ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Object::getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (T* p = o->getComponent<T>()) return p;
    return nullptr;
}

template <class T, class... Args>
T& Object::addComponent(Args&&... args) {
    auto c = std::unique_ptr<Component>(new T(std::forward<Args>(args)...));
    return static_cast<T&>(addComponent(std::move(c), typeInfo<T>()));
}

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

}  // namespace engine
