/*
 * Runs the scene tree and turns changes of its active and enabled flags into component callbacks.
 * An activation change first marks the flags of a whole subtree, then walks it again to deliver
 * callbacks, with per-component flags keeping enable and disable paired. Callbacks go through the
 * World, which also holds the list of components awaiting their start. World poses are not stored
 * but computed from local values up the parent chain, and each write raises a version number
 * through the subtree. A component needs its object before it can reach the World or its services.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/scene.h"
#include "platform/store.h"

namespace engine {

// ---- Component ----------------------------------------------------------------------

Component::Component(const Component& o) : Live(o), enabled_(o.enabled_) {}

Component::~Component() = default;

const std::string& Component::name() const { return object_->name; }

bool Component::isActiveAndEnabled() const {
    // object_ is null until the component is added to an object, so it is tested before its flags
    // are read.
    return enabled_ && !destroying_ && object_ && object_->activeInHierarchy_ && object_->awake_ &&
           !object_->destroyRequested_;
}

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // On an object that is not running only the flag is stored; applyActivation reads it when the
    // object comes to life.
    if (!object_ || !object_->awake_ || !object_->activeInHierarchy_ || destroying_) return;
    World& w = object_->world();
    if (on) {
        if (!enableDelivered_) {
            // Set before the callback runs, so a nested setEnabled(true) or activation does not
            // deliver onEnable twice.
            enableDelivered_ = true;
            if (type_->callbacks & kOnEnable) w.guarded(*this, kOnEnable, [&] { onEnable(); });
            // Once started_ is set, later enables no longer queue the component for starting.
            if (!started_) w.startList_.push_back(this);
        }
    } else if (enableDelivered_) {
        enableDelivered_ = false;
        if (type_->callbacks & kOnDisable) w.guarded(*this, kOnDisable, [&] { onDisable(); });
    }
}

World& Component::world() const { return object_->world(); }
const Time& Component::time() const { return object_->world().time(); }
Input& Component::input() const { return object_->world().input(); }
Random& Component::random() const { return object_->world().random(); }
Store& Component::store() const { return object_->world().store(); }

void Component::startRoutine(Routine routine) { object_->world().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { object_->world().stopRoutines(*this); }

// ---- Object ------------------------------------------------------------------------

Object::Object(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {}

Object::~Object() = default;

World& Object::world() const { return scene_->world(); }

void Object::setTag(std::string tag) {
    if (tag == tag_) return;
    // The object leaves the tag index while tag_ still holds the old value, and is indexed again
    // only once the new one is in place.
    world().untag(*this);
    tag_ = std::move(tag);
    world().indexTag(*this);
}

Object* Object::child(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[static_cast<size_t>(i)];
}

// Consumes one path segment per pass: "a/b" finds child a, then looks for b among a's children. An
// empty path gives null, and a trailing slash is ignored, so "a/" finds a.
Object* Object::findChild(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (Object* c : at->children_)
            if (c->name == part && !c->destroyRequested_) {
                // The first match in child order wins, and there is no backtracking: if it lacks
                // the rest of the path, a later sibling of the same name is not tried.
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<Object*>(at);
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool Object::isDescendantOf(const Object* ancestor) const {
    // Starts at this object, so an object counts as its own descendant.
    for (const Object* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

std::string Object::path() const {
    std::string p = name;
    for (const Object* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
    // Refuses a parent from the object's own subtree, which would form a cycle and make the upward
    // walks endless.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    // The world pose must be read before parent_ changes, since it is computed through the old
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // Local scale is world scale divided by the new parent's: 6 under a parent of 2 gives 3.
        // An axis where the parent's scale is 0 keeps the world value instead of dividing by zero.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Needed even when the local values are kept, because a different parent alone moves the
    // object in the world.
    markTransformChanged();
    // The new parent may differ in activity, so the move itself can trigger enable or disable
    // callbacks. Without a parent the object depends on its own flag alone.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// The whole subtree's flags change first, then its components hear of it top-down, so a
// parent switched on sees its children already active (and off, already inactive).
void Object::refreshActive(bool parentActive) {
    if (markActive(parentActive)) deliverActivation();
}

bool Object::markActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    bool changed = false;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        activationPending_ = !activationPending_;  // switched back before delivery: nothing to say
        changed = true;
    }
    // The recursive call stands left of the || so that it runs for each child; the other way
    // round, an earlier change would skip the remaining siblings.
    for (size_t i = 0; i < children_.size(); ++i) changed = children_[i]->markActive(activeInHierarchy_) || changed;
    return changed;
}

void Object::deliverActivation() {
    if (activationPending_) {
        // Cleared before the callbacks, so a switch made inside one can mark a new pending change.
        activationPending_ = false;
        if (awake_) applyActivation(activeInHierarchy_);
    }
    // A callback may add or remove children; walk by index.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->deliverActivation();
}

// Lifecycle of this object's components when it becomes active or inactive.
void Object::applyActivation(bool nowActive) {
    World& w = world();
    // Callbacks may add components and reallocate the vector, so the walk uses an index. The
    // reference c survives this because the vector holds pointers, not the components themselves.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroying_) continue;
        if (nowActive) {
            if (!c.created_) {
                // onCreate runs once per component, on the first activation, even if the component
                // is disabled.
                c.created_ = true;
                if (c.type_->callbacks & kOnCreate) w.guarded(c, kOnCreate, [&] { c.onCreate(); });
                // onCreate may have switched the object off again.
                if (!activeInHierarchy_) return;
            }
            if (c.enabled_ && !c.enableDelivered_) {
                c.enableDelivered_ = true;
                if (c.type_->callbacks & kOnEnable) w.guarded(c, kOnEnable, [&] { c.onEnable(); });
                if (!c.started_) w.startList_.push_back(&c);
            }
        } else {
            if (c.enableDelivered_) {
                c.enableDelivered_ = false;
                if (c.type_->callbacks & kOnDisable) w.guarded(c, kOnDisable, [&] { c.onDisable(); });
            }
            // Routines stop even for a component that was already disabled, since disabling alone
            // does not end them here.
            w.stopRoutines(c);
        }
    }
}

void Object::markTransformChanged() {
    ++transformVersion_;
    // Descendants are bumped too, because their world pose depends on this object although their
    // local values did not change.
    for (Object* c : children_) c->markTransformChanged();
}

void Object::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markTransformChanged();
}
void Object::setLocalRotation(Quat q) {
    localRotation_ = q;
    markTransformChanged();
}
void Object::setLocalScale(Vec3 s) {
    localScale_ = s;
    markTransformChanged();
}

Vec3 Object::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }
Quat Object::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
Vec3 Object::lossyScale() const {
    // Multiplies scales axis by axis and ignores rotations between levels, so it is only
    // approximate when a rotated child sits under an unevenly scaled parent.
    return parent_ ? scaled(parent_->lossyScale(), localScale_) : localScale_;
}

Vec3 Object::transformPoint(Vec3 local) const {
    // Scale, then rotation, then translation. With position (10, 0, 0), 90 degrees about z and
    // scale 2, the local point (1, 0, 0) becomes (2, 0, 0), (0, 2, 0) and finally (10, 2, 0).
    return position() + rotation() * scaled(local, lossyScale());
}

Vec3 Object::inverseTransformPoint(Vec3 world) const {
    // Undoes transformPoint in reverse order: translation, rotation, then scale. An axis scaled to
    // 0 cannot be recovered and yields 0.
    Vec3 d = rotation().inverse() * (world - position());
    Vec3 s = lossyScale();
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Object::setPosition(Vec3 p) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p); }
// The world rotation is parent times local, so the parent's inverse has to be applied on the left.
void Object::setRotation(Quat q) { setLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

Component* Object::getComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->destroying_ && type.isInstance(*c)) return c.get();
    return nullptr;
}

Component& Object::addComponent(const TypeInfo& type) { return addComponent(type.create(), type); }

Component& Object::addComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component& ref = *c;
    // The owner and type are set before registration and callbacks, since a component reaches the
    // World through object_ and dispatch reads type_.
    ref.object_ = this;
    ref.type_ = &type;
    components_.push_back(std::move(c));
    world().registerComponent(ref);
    // Otherwise no callback runs here, and applyActivation delivers them when the object is
    // activated while awake.
    if (awake_ && activeInHierarchy_) {
        // Added to a running object: it comes to life at once.
        World& w = world();
        ref.created_ = true;
        if (type.callbacks & kOnCreate) w.guarded(ref, kOnCreate, [&] { ref.onCreate(); });
        // onCreate may have disabled the component or switched off the object, or toggled enabled
        // off and on so that onEnable was already delivered; each case is checked again.
        if (ref.enabled_ && activeInHierarchy_ && !ref.enableDelivered_) {
            ref.enableDelivered_ = true;
            if (type.callbacks & kOnEnable) w.guarded(ref, kOnEnable, [&] { ref.onEnable(); });
            w.startList_.push_back(&ref);
        }
    }
    return ref;
}

}  // namespace engine
