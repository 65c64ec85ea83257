/*
 * Runs a world: it makes objects and components, drives them frame by frame, and takes them down
 * again. frame() sets the order: input, clocks, physics steps, starts, per-frame callbacks and
 * routines, then destruction, and last a scene change. Creation and destruction are both split in
 * two. Objects made inside a build collect in building_ and wake together, while destroy() only
 * marks and queues, leaving the callbacks and the freeing to processDestroys(). The scene owns its
 * objects in one flat list; parent links, dispatch lists and the tag index hold bare pointers, so
 * these must be cleaned before memory goes.
 */
#include "platform/scene.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/services/services.h"
#include "platform/store.h"

namespace engine {

namespace {
// The world constructed or stepped last; with several worlds alive it changes as each one's
// frame() begins.
World* g_current = nullptr;

struct ModuleEntry {
    int priority;
    std::string name;
    WorldModuleFactory factory;
};
// Built on the first call, so modules can register while other source files are still initialising
// their statics, in whatever order that happens.
std::vector<ModuleEntry>& moduleRegistry() {
    static std::vector<ModuleEntry> r;
    return r;
}
}  // namespace

// A world takes its modules from the registry in its constructor, so registering later affects
// only worlds made afterwards.
int registerWorldModule(int priority, const char* name, WorldModuleFactory factory) {
    moduleRegistry().push_back({priority, name, std::move(factory)});
    return 0;
}

// Expects a single callback bit. Anything without a case, kRoutineStep among them, reads as
// "routine".
const char* callbackName(uint32_t cb) {
    switch (cb) {
        case kOnCreate: return "onCreate";
        case kOnEnable: return "onEnable";
        case kOnStart: return "onStart";
        case kOnFrame: return "onFrame";
        case kOnLateFrame: return "onLateFrame";
        case kOnPhysicsStep: return "onPhysicsStep";
        case kOnTriggerEnter: return "onTriggerEnter";
        case kOnTriggerStay: return "onTriggerStay";
        case kOnTriggerExit: return "onTriggerExit";
        case kOnTrigger3D: return "onTrigger3D";
        case kOnDisable: return "onDisable";
        case kOnDestroy: return "onDestroy";
        case kEventCall: return "event call";
        default: return "routine";
    }
}

// ---- Scene ------------------------------------------------------------------------

Scene::Scene(World& world, std::string name, bool isTemplateStore)
    : world_(&world), name_(std::move(name)), isTemplateStore_(isTemplateStore) {}

Scene::~Scene() = default;

// Appends to `out` without clearing it, in creation order.
void Scene::roots(std::vector<Object*>& out) const {
    for (const auto& o : objects_)
        if (!o->parent()) out.push_back(o.get());
}

// ---- World: setup ---------------------------------------------------------------------

World::World(WorldConfig config) {
    screen_.setSize(config.screenWidth, config.screenHeight);
    random_.setSeed(config.seed);
    store_ = config.store ? std::move(config.store) : std::make_unique<Store>();
    scene_ = std::make_unique<Scene>(*this, "", false);
    templates_ = std::make_unique<Scene>(*this, "templates", true);
    services_ = makeDefaultServices();
    // Set before the modules are made, so a module's constructor can already use World::current().
    g_current = this;
    // Sorts a copy by priority, then name, so the order of modules does not hang on the order in
    // which source files registered them. ReplayRecorder, at 1000, comes after any module with a
    // lower number.
    auto entries = moduleRegistry();
    std::stable_sort(entries.begin(), entries.end(), [](const ModuleEntry& a, const ModuleEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.name < b.name;
    });
    // modules_ owns the modules and systems_ is the order of calls. Systems added later by
    // addSystem() are called after these.
    for (auto& e : entries) {
        modules_.push_back(e.factory(*this));
        systems_.push_back(modules_.back().get());
    }
}

// A null argument keeps the services already in place.
void World::setServices(std::unique_ptr<Services> s) {
    if (s) services_ = std::move(s);
}

World::~World() {
    // Callbacks run during the teardown below, and they must see this world as the current one
    // even if another was stepped last.
    g_current = this;
    // `true` says that the world itself is going. The recorder then closes a run as cut short
    // instead of waiting for sceneUnloaded(), which is not called on this path.
    for (WorldSystem* s : systems_) s->sceneEnding(*this, true);
    // Tear the scene down with its callbacks, then drop the templates quietly.
    for (auto& o : scene_->objects_)
        if (!o->parent()) destroy(*o);
    processDestroys();
    // Teardown has already stopped the routines of the scene's components; this frees the frames
    // of any still left.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    // Every list of bare pointers is emptied before the scenes free what they point to. The
    // modules go after the scenes, so they still exist while objects are being freed.
    frameList_.clear();
    lateList_.clear();
    physicsList_.clear();
    startList_.clear();
    tagIndex_.clear();
    scene_.reset();
    templates_.reset();
    systems_.clear();
    modules_.clear();
    if (g_current == this) g_current = nullptr;
}

World* World::current() { return g_current; }

// Call neither of these two from a system's own callback: the loops over systems_ hold iterators
// that adding or removing would invalidate.
void World::addSystem(WorldSystem* s) { systems_.push_back(s); }
void World::removeSystem(WorldSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

// ---- objects ----------------------------------------------------------------------

Object& World::newObject(Scene& scene, std::string name, Object* parent) {
    // The scene's list is the owner; the parent and child links set below own nothing.
    scene.objects_.push_back(std::unique_ptr<Object>(new Object(scene, std::move(name))));
    Object& o = *scene.objects_.back();
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    // A new object counts as switched on itself, so its parent alone decides whether it is active.
    o.activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    return o;
}

Object& World::createObject(std::string name, Object* parent) {
    Object& o = newObject(parent ? parent->scene() : *scene_, std::move(name), parent);
    // A template is neither woken nor queued for waking, so it stays inert until it is cloned.
    if (o.scene_->isTemplateStore()) return o;
    if (buildDepth_ > 0) {
        building_.push_back(&o);
    } else {
        o.awake_ = true;  // nothing to run yet; components added later start at once
    }
    return o;
}

Object& World::createTemplate(std::string name) { return newObject(*templates_, std::move(name), nullptr); }

// Looks at root templates only; among equal names the one created first wins.
Object* World::findTemplate(const std::string& name) const {
    for (const auto& o : templates_->objects_)
        if (!o->parent() && o->name == name) return o.get();
    return nullptr;
}

void World::registerComponent(Component& c) {
    // Serials rise with creation and are not reused, which gives runStarts() a fixed order among
    // components of equal execution order.
    c.serial_ = nextSerial_++;
    ++allComponents_;
    // Template components are counted and numbered but enter no dispatch list, so no frame reaches
    // them.
    if (c.object_->scene_->isTemplateStore()) return;
    uint32_t cb = c.type_->callbacks;
    int order = c.type_->executionOrder;
    if (cb & kOnFrame) frameList_.add(&c, order);
    if (cb & kOnLateFrame) lateList_.add(&c, order);
    if (cb & kOnPhysicsStep) physicsList_.add(&c, order);
}

// Builds nest: only the call that brings the depth back to zero wakes the objects or throws them
// away.
void World::beginBuild() { ++buildDepth_; }

void World::endBuild() {
    if (--buildDepth_ > 0) return;
    std::vector<Object*> built;
    // Swapped out first because waking runs callbacks. These may create objects or open a build of
    // their own, which then starts with an empty building_.
    built.swap(building_);
    // Everything built comes to life together, in creation order, once all references
    // inside it are in place.
    for (Object* o : built) o->awake_ = true;
    // Tested again for each object: callbacks of one woken earlier in this loop may have destroyed
    // it or switched it off.
    for (Object* o : built)
        if (o->activeInHierarchy_ && !o->destroyRequested_) o->applyActivation(true);
}

// The built objects were never awake, so teardown() takes them out of the lists without running
// onDisable or onDestroy on them.
void World::abortBuild() {
    if (--buildDepth_ > 0) return;
    std::vector<Object*> built;
    built.swap(building_);
    for (Object* o : built)
        if (!o->parent_) destroy(*o);
    processDestroys();
}

void World::awaken(Object& root) {
    root.awake_ = true;
    if (root.activeInHierarchy_) root.applyActivation(true);
    // Parents wake before their children. The walk goes by index because a callback may add a
    // child and move the vector's storage.
    for (size_t i = 0; i < root.children_.size(); ++i) awaken(*root.children_[i]);
}

// Copies one object, its components and then its children, noting each original and its copy in
// `map` in creation order. Copied fields may still refer to the original tree until instantiate()
// remaps them.
Object& World::cloneTree(const Object& src, Object* parent, std::vector<std::pair<Live*, Live*>>& map) {
    Scene& target = parent ? parent->scene() : *scene_;
    Object& o = newObject(target, src.name, parent);
    o.tag_ = src.tag_;
    indexTag(o);
    o.layer = src.layer;
    o.activeSelf_ = src.activeSelf_;
    // Worked out from the new parent, not copied: an active template cloned under an inactive
    // parent starts inactive.
    o.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && src.activeSelf_;
    o.localPosition_ = src.localPosition_;
    o.localRotation_ = src.localRotation_;
    o.localScale_ = src.localScale_;
    map.emplace_back(const_cast<Object*>(&src), &o);
    for (const auto& c : src.components_) {
        // A component already marked for destruction gets no copy, nor does a marked child below.
        if (c->destroying_) continue;
        const TypeInfo& t = *c->type_;
        auto copy = t.clone(*c);
        Component& ref = o.addComponent(std::move(copy), t);
        map.emplace_back(c.get(), &ref);
    }
    for (Object* ch : src.children_)
        if (!ch->destroyRequested_) cloneTree(*ch, &o, map);
    return o;
}

Object& World::instantiate(const Object& original, std::optional<Vec3> position, std::optional<Quat> rotation,
                           Object* parent) {
    // The steps must keep this order: copy the tree, redirect references, place the root, then
    // wake it, so no callback sees a half-connected copy.
    std::vector<std::pair<Live*, Live*>> map;
    map.reserve(16);
    Object& root = cloneTree(original, parent, map);
    // The suffix keeps copies apart in searches by name: a clone of "Bolt" is found as
    // "Bolt(Clone)".
    root.name = original.name + "(Clone)";
    // References that pointed inside the original now point at the copies. The lookup is
    // sorted by address, which differs from one process to the next: it finds, and the
    // copies are visited (and come to life) in creation order, so addresses decide nothing.
    std::vector<std::pair<Live*, Live*>> lookup = map;
    std::sort(lookup.begin(), lookup.end());
    RemapFn remap = [&lookup](Live* p) -> Live* {
        // Null sorts before any copy's address, so the search lands on the entry for `p` if there
        // is one. A pointer from outside the original tree has no entry and comes back unchanged,
        // as null does.
        auto it = std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(p, static_cast<Live*>(nullptr)));
        return (it != lookup.end() && it->first == p) ? it->second : p;
    };
    for (const auto& [from, to] : map) {
        auto* comp = dynamic_cast<Component*>(to);
        if (!comp) continue;
        for (const FieldInfo& f : comp->type_->fields)
            if (f.remap) f.remap(*comp, remap);
    }
    if (position) root.setPosition(*position);
    if (rotation) root.setRotation(*rotation);
    // Inside a build the copies only join the queue, and the outermost endBuild() wakes them with
    // everything else.
    if (buildDepth_ > 0) {
        for (const auto& [from, to] : map)
            if (auto* ob = dynamic_cast<Object*>(to)) building_.push_back(ob);
    } else {
        awaken(root);
    }
    return root;
}

void World::destroy(Object& object, double delay) {
    if (object.destroyRequested_) return;
    // A delayed object stays unmarked and fully alive until it is due. The delay counts scaled
    // time: asked for at 10 with a delay of 2, it goes once time reaches 12, and not while the
    // time scale is 0.
    if (delay > 0) {
        delayed_.push_back({Handle<Object>(&object), time_.time + delay});
        return;
    }
    // The whole subtree is marked at once, so searches skip it from now on. Only the top is
    // queued, since teardown() reaches the rest through it.
    std::vector<Object*> stack{&object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        // A marked object had its subtree marked with it, so there is nothing further to do below
        // it.
        if (o->destroyRequested_) continue;
        o->destroyRequested_ = true;
        for (Object* c : o->children_) stack.push_back(c);
    }
    doomedObjects_.push_back(&object);
}

void World::destroy(Component& component) {
    if (component.destroying_) return;
    component.destroying_ = true;
    doomedComponents_.push_back(&component);
}

// Adds without looking for an earlier entry, so an object already listed must be taken out with
// untag() first.
void World::indexTag(Object& o) {
    if (o.scene_ != scene_.get() || o.tag_ == "Untagged") return;
    tagIndex_[o.tag_].push_back(&o);
}

// Looks under the object's present tag, so call it before tag_ changes or the old entry stays
// behind.
void World::untag(Object& o) {
    auto it = tagIndex_.find(o.tag_);
    if (it == tagIndex_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
}

// Returns the first active match in the order the objects were indexed, or null.
Object* World::findWithTag(std::string_view tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (Object* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyRequested_) return o;
    return nullptr;
}

// Adds to whatever `out` already holds.
void World::findAllWithTag(std::string_view tag, std::vector<Object*>& out) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return;
    for (Object* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyRequested_) out.push_back(o);
}

// Goes through the whole scene, children included, in creation order; the cost grows with the
// number of objects.
Object* World::find(std::string_view name) const {
    for (const auto& o : scene_->objects_)
        if (o->name == name && o->activeInHierarchy_ && !o->destroyRequested_) return o.get();
    return nullptr;
}

void World::reportFailure(Component& c, uint32_t callback, const char* what) {
    uint32_t bit = callback;
    // A component whose onFrame fails sixty times a second leaves one line in the log, not sixty.
    // Its routines all share a single bit.
    if (c.reportedMissing_ & bit) return;  // once per component and callback
    c.reportedMissing_ |= bit;
    std::string objectPath = c.object_ ? c.object_->path() : "?";
    logLine("Missing reference in " + c.type_->name + "." + callbackName(callback) + " on '" + objectPath +
            "': " + what + " (the rest of that call was skipped)");
}

// ---- lifecycle dispatch -------------------------------------------------------------

void World::runStarts() {
    if (startList_.empty()) return;
    std::vector<Component*> batch;
    // A component queued by an onStart below lands in the emptied list and waits for the next
    // runStarts().
    batch.swap(startList_);
    std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
        int oa = a->type_->executionOrder, ob = b->type_->executionOrder;
        return oa != ob ? oa < ob : a->serial_ < b->serial_;
    });
    // A component can be queued more than once. Serials are unique, so the sort has put its copies
    // side by side for this to remove.
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (Component* c : batch) {
        if (c->started_ || !c->isActiveAndEnabled()) continue;  // comes back when enabled again
        // Set before the call, so the component is not started again if its onStart fails.
        c->started_ = true;
        if (c->type_->callbacks & kOnStart) guarded(*c, kOnStart, [&] { c->onStart(); });
    }
}

// Keeps buckets sorted by execution order, one for each order: with buckets 0 and 10 present,
// adding at 5 opens one between them. Within a bucket, components stay in the order they were
// added.
void World::DispatchList::add(Component* c, int order) {
    auto it = std::lower_bound(buckets.begin(), buckets.end(), order,
                               [](const auto& b, int o) { return b.first < o; });
    if (it == buckets.end() || it->first != order) it = buckets.insert(it, {order, {}});
    it->second.push_back(c);
}

template <class P>
void World::DispatchList::prune(P pred) {
    // Empty buckets are kept for later components of the same order.
    for (auto& [order, v] : buckets) v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

void World::dispatch(uint32_t callback) {
    DispatchList& dl = callback == kOnFrame ? frameList_ : callback == kOnLateFrame ? lateList_ : physicsList_;
    // Components added during the pass wait for the next one (a new bucket, too).
    const size_t nb = dl.buckets.size();
    for (size_t bi = 0; bi < nb && bi < dl.buckets.size(); ++bi) {
      const size_t n = dl.buckets[bi].second.size();
      for (size_t i = 0; i < n; ++i) {
        Component* c = dl.buckets[bi].second[i];
        // Entries are skipped here, not removed. A component without its start yet is passed over,
        // so onStart comes before its first frame or physics callback.
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        switch (callback) {
            case kOnFrame: guarded(*c, callback, [&] { c->onFrame(); }); break;
            case kOnLateFrame: guarded(*c, callback, [&] { c->onLateFrame(); }); break;
            default: guarded(*c, callback, [&] { c->onPhysicsStep(); }); break;
        }
      }
    }
}

// ---- routines -------------------------------------------------------------------------

void World::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    RoutineEntry e{h, Handle<Component>(&owner), time_.frameCount};
    // Saved because a running routine may itself start another one.
    Component* outerOwner = runningOwner_;
    runningOwner_ = &owner;
    // The first stretch runs before the routine is in routines_; one that finishes without waiting
    // is never stored.
    bool alive = stepRoutine(e);
    runningOwner_ = outerOwner;
    if (!alive) return;
    routines_.push_back(e);
}

// Resumes once; returns false (and frees the frame) when the routine has finished.
bool World::stepRoutine(RoutineEntry& e) {
    Component* owner = e.owner.get();
    auto& p = e.handle.promise();
    // Cleared so that a wait left from the last step cannot be mistaken for a new one.
    p.wait = {};
    Routine::Handle outer = running_;
    running_ = e.handle;
    killRunning_ = false;
    e.handle.resume();
    bool killed = killRunning_;
    running_ = outer;
    killRunning_ = false;
    if (killed) {  // stopped from inside itself (its object was switched off or destroyed)
        e.handle.destroy();
        e.handle = {};
        return false;
    }
    // The promise caught the exception, so it surfaces here instead of flying out of resume(). It
    // is rethrown only to read its message, and the routine ends.
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            if (owner) reportFailure(*owner, kRoutineStep, ex.what());
        }
        p.error = nullptr;
        e.handle.destroy();
        e.handle = {};
        return false;
    }
    // A finished routine stays suspended at its end, so its frame has to be freed here.
    if (e.handle.done()) {
        e.handle.destroy();
        e.handle = {};
        return false;
    }
    // Ties the wait to this frame. resumeRoutines() wants a later one for timed waits, so even
    // wait(0) goes on in the next frame at the earliest.
    e.requestFrame = time_.frameCount;
    // The deadline runs from now: wait(0.05) at time 10 resumes in the first later frame whose
    // time has reached 10.05.
    if (p.wait.kind == WaitKind::Scaled) p.until = time_.time + p.wait.seconds;
    if (p.wait.kind == WaitKind::Realtime) p.until = time_.realtimeSinceStartup + p.wait.seconds;
    if (p.wait.kind == WaitKind::None) p.wait.kind = WaitKind::NextFrame;  // awaited something else
    return true;
}

// Entries are blanked, not erased, because resumeRoutines() may be walking the vector by index; it
// sweeps the blanks out when it is done.
void World::stopRoutines(Component& owner) {
    for (auto& e : routines_)
        if (e.handle && e.owner.get() == &owner) {
            if (e.handle == running_) {
                killRunning_ = true;  // cannot free a frame that is executing; done on return
                continue;
            }
            e.handle.destroy();
            e.handle = {};
        }
    // Catches a routine in its first stretch, which startRoutine() has not stored yet, so the loop
    // above cannot find it.
    if (running_ && !killRunning_ && runningOwner_ == &owner) killRunning_ = true;
}

void World::resumeRoutines(bool endOfFrame) {
    // Routines started during the walk are appended past `n` and left for a later pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& slot = routines_[i];
        if (!slot.handle) continue;
        Component* owner = slot.owner.get();
        if (!owner || owner->destroying_ || !owner->object_->activeInHierarchy_ || owner->object_->destroyRequested_) {
            slot.handle.destroy();
            slot.handle = {};
            continue;
        }
        auto& p = slot.handle.promise();
        bool ready = false;
        // End-of-frame waits have no check on the frame number, so one asked for in onFrame is met
        // at the end of that same frame.
        if (endOfFrame) {
            ready = p.wait.kind == WaitKind::EndOfFrame;
        } else if (slot.requestFrame < time_.frameCount) {
            switch (p.wait.kind) {
                case WaitKind::NextFrame: ready = true; break;
                case WaitKind::Scaled: ready = time_.time >= p.until; break;
                case WaitKind::Realtime: ready = time_.realtimeSinceStartup >= p.until; break;
                default: break;
            }
        }
        if (!ready) continue;
        RoutineEntry e = slot;  // the vector may grow while it runs
        Component* outerOwner = runningOwner_;
        runningOwner_ = owner;
        bool alive = stepRoutine(e);
        runningOwner_ = outerOwner;
        // Written back by index, since `slot` may refer to storage the vector has given up.
        routines_[i] = alive ? e : RoutineEntry{};
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                    routines_.end());
}

// ---- destruction -------------------------------------------------------------------

void World::teardown(Object& o) {
    // An object destroyed in the same pass as its parent is reached twice: once itself,
    // once through its parent. Its callbacks run once.
    if (o.tornDown_) return;
    // Set ahead of the callbacks so that reaching the object again cannot run them twice.
    o.tornDown_ = true;
    // Children first go quiet with their parent, then everything is destroyed.
    for (auto& c : o.components_) {
        // Objects that never ran (an aborted build) get no callbacks, but still leave the
        // dispatch lists.
        if (o.awake_) {
            if (c->enableDelivered_) {
                c->enableDelivered_ = false;
                if (c->type_->callbacks & kOnDisable) guarded(*c, kOnDisable, [&] { c->onDisable(); });
            }
            if (c->created_ && (c->type_->callbacks & kOnDestroy)) guarded(*c, kOnDestroy, [&] { c->onDestroy(); });
        }
        // Marks the component for the pruning in processDestroys(), also when its object was never
        // awake.
        c->destroying_ = true;
        stopRoutines(*c);
    }
    // The object's own components finish before its children's. A child's onDestroy still finds
    // its parent in memory, as freeing comes only after the whole teardown.
    for (size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
}

// Works in rounds: run the callbacks, drop every pointer to what is dead, then free it. Destroy
// requests made by those callbacks go into the next round, so the function returns only when both
// queues are empty.
void World::processDestroys() {
    // Delayed destroys that are due.
    if (!delayed_.empty()) {
        for (size_t i = 0; i < delayed_.size();) {
            Object* o = delayed_[i].object.get();
            // An entry is dropped when its object is already gone or already marked by another
            // destroy.
            if (!o || o->destroyRequested_) {
                delayed_.erase(delayed_.begin() + static_cast<long>(i));
            } else if (time_.time >= delayed_[i].due) {
                delayed_.erase(delayed_.begin() + static_cast<long>(i));
                destroy(*o);
            } else {
                ++i;
            }
        }
    }
    // Single components. onDestroy may destroy more, so loop until quiet.
    while (!doomedComponents_.empty() || !doomedObjects_.empty()) {
        std::vector<Component*> comps;
        comps.swap(doomedComponents_);
        for (Component* c : comps) {
            Object& o = *c->object_;
            if (o.destroyRequested_) continue;  // goes with its object
            if (o.awake_ && c->enableDelivered_) {
                c->enableDelivered_ = false;
                if (c->type_->callbacks & kOnDisable) guarded(*c, kOnDisable, [&] { c->onDisable(); });
            }
            if (o.awake_ && c->created_ && (c->type_->callbacks & kOnDestroy))
                guarded(*c, kOnDestroy, [&] { c->onDestroy(); });
            stopRoutines(*c);
            freedThisFrame_ = true;
        }
        std::vector<Object*> objs;
        objs.swap(doomedObjects_);
        for (Object* o : objs) teardown(*o);
        // Now free the memory: compact the dispatch lists first.
        auto dead = [](Component* c) { return c->destroying_; };
        if (!objs.empty() || !comps.empty()) {
            // These lists hold bare pointers and the test reads the component itself, so they must
            // be pruned while it is still in memory.
            auto prune = [&](std::vector<Component*>& v) { v.erase(std::remove_if(v.begin(), v.end(), dead), v.end()); };
            frameList_.prune(dead);
            lateList_.prune(dead);
            physicsList_.prune(dead);
            prune(startList_);
            for (Component* c : comps) {
                Object& o = *c->object_;
                if (o.destroyRequested_) continue;
                auto& v = o.components_;
                // The object owns its components, so this erase is what frees the component.
                v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
                --allComponents_;
            }
            // Whatever is freed now leaves a parent that is not freed with it. That includes
            // a parent whose destroy was asked for in this pass (an onDestroy above) but who
            // is torn down in the next round: it must not find a freed child there.
            for (Object* o : objs) {
                if (o->parent_ && !o->parent_->tornDown_) {
                    auto& sib = o->parent_->children_;
                    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
                }
            }
            // The tag index is cleaned before the loop below frees the objects it points to.
            for (auto& [tag, v] : tagIndex_)
                v.erase(std::remove_if(v.begin(), v.end(), [](Object* o) { return o->tornDown_; }), v.end());
            for (Scene* s : {scene_.get(), templates_.get()}) {
                auto& v = s->objects_;
                v.erase(std::remove_if(v.begin(), v.end(),
                                       [this](const std::unique_ptr<Object>& p) {
                                           // Objects marked by an onDestroy in this pass
                                           // are torn down in the next round first.
                                           if (!p->tornDown_) return false;
                                           // The count drops here because the components are freed
                                           // along with their object; remove_if tests each element
                                           // exactly once, so none is subtracted twice.
                                           allComponents_ -= p->components_.size();
                                           return true;
                                       }),
                        v.end());
            }
        }
    }
}

// ---- scenes --------------------------------------------------------------------------

void World::registerScene(const std::string& name, std::function<void(World&)> builder) {
    // Registering a name again replaces its builder.
    sceneBuilders_[name] = std::move(builder);
}

// Only notes the request: the caller goes on in the old scene and the change comes at the end of
// the frame. A later request replaces an earlier one.
void World::loadScene(const std::string& name) {
    pendingScene_ = name;
    pendingSceneDelay_ = 0;
}

void World::loadSceneAsync(const std::string& name) {
    pendingScene_ = name;
    // One frame later than loadScene(): asked for in frame 7, the count drops from 1 to 0 at the
    // end of frame 7 and the scene changes at the end of frame 8.
    pendingSceneDelay_ = 1;
}

void World::applySceneChange() {
    // Below zero means that no change is waiting.
    if (pendingSceneDelay_ < 0) return;
    if (pendingSceneDelay_ > 0) {
        --pendingSceneDelay_;
        return;
    }
    // Taken and cleared first, so a loadScene() from a callback or from the builder below counts
    // as a new request and is not wiped.
    std::string name = pendingScene_;
    pendingScene_.clear();
    pendingSceneDelay_ = -1;
    // Looked up before anything is torn down, so an unknown name costs only a log line.
    auto it = sceneBuilders_.find(name);
    if (it == sceneBuilders_.end()) {
        logLine("Scene '" + name + "' is not known; staying in '" + scene_->name() + "'");
        return;
    }
    // Systems hear of the end twice: here with the objects intact, and in sceneUnloaded() once
    // they are gone. The recorder reads a run's outcome at both points.
    for (WorldSystem* s : systems_) s->sceneEnding(*this, false);
    for (auto& o : scene_->objects_)
        if (!o->parent()) destroy(*o);
    processDestroys();
    delayed_.clear();
    for (WorldSystem* s : systems_) s->sceneUnloaded(*this);
    // Named before sceneStarting(), because the recorder compares this name with the run's scene.
    scene_->name_ = name;
    time_.timeSinceLevelLoad = 0;
    // Comes before the builder so that the seed and state the recorder sets already govern
    // whatever the builder draws.
    for (WorldSystem* s : systems_) s->sceneStarting(*this);
    beginBuild();
    it->second(*this);
    endBuild();
}

// ---- the frame -------------------------------------------------------------------------

void World::frame(double realSeconds) {
    g_current = this;
    // Must come before beginFrame(): ReplayPlayer feeds in its recorded reports and resizes here,
    // for the frame about to play.
    if (inputHook_) inputHook_(*this);
    input_.beginFrame();

    double real = std::clamp(realSeconds, 0.0, static_cast<double>(Time::kMaxFrameTime));
    if (liveClock_) {
        // A stall is a frame far longer than the ones before it. A device that is slow all
        // the time (a page drawn in software) plays at its own pace instead of in slow motion:
        // the typical frame follows its frames, so after a few its frames are no stalls.
        const bool stall = realSeconds > Time::kStallTime && realSeconds > kStallFactor * typicalFrame_;
        // Updated after the stall test, so a long frame is measured against those before it and
        // not against itself. The clamped time goes in, which limits how far one stall can shift
        // the average.
        typicalFrame_ += (real - typicalFrame_) * kTypicalWeight;
        if (stall) real = Time::kPhysicsStep;
    }
    time_.unscaledDeltaTime = static_cast<float>(real);
    time_.deltaTime = static_cast<float>(real * time_.timeScale);
    time_.realtimeSinceStartup += real;
    time_.unscaledTime += real;
    time_.time += time_.deltaTime;
    time_.timeSinceLevelLoad += time_.deltaTime;
    // Systems get the time after clamping and stall handling. The recorder stores that value, so a
    // replay steps by what was really played.
    for (WorldSystem* s : systems_) s->frameStarted(*this, real);

    // Physics steps in scaled time.
    physicsAccumulator_ += time_.deltaTime;
    const double step = Time::kPhysicsStep;
    // Whole steps run and the rest carries over: 0.4 of a step left plus a frame worth 1.8 gives
    // two steps and leaves 0.2. The small tolerance lets a sum that rounds just under a full step
    // still count as one.
    while (physicsAccumulator_ >= step - 1e-9) {
        physicsAccumulator_ -= step;
        // Repeated for every step, so a component made in one step has its onStart before the
        // next.
        runStarts();
        float frameDelta = time_.deltaTime;
        // Step callbacks read the fixed step as deltaTime; the frame's own value is put back below
        // for the passes that follow.
        time_.deltaTime = Time::kPhysicsStep;
        time_.inPhysicsStep = true;
        dispatch(kOnPhysicsStep);
        for (WorldSystem* s : systems_) s->physicsStep(*this);
        time_.inPhysicsStep = false;
        time_.deltaTime = frameDelta;
        time_.physicsTime += step;
        ++time_.physicsStepCount;
    }

    // Needed even after the physics loop: a short frame may run no step at all, and the last step
    // may have created components.
    runStarts();
    dispatch(kOnFrame);
    resumeRoutines(false);
    for (WorldSystem* s : systems_) s->update(*this);
    dispatch(kOnLateFrame);
    for (WorldSystem* s : systems_) s->render(*this);
    resumeRoutines(true);

    // The callback passes and routine walks of this frame are over, so dropping entries from their
    // lists disturbs no loop.
    processDestroys();
    applySceneChange();
    store_->commitFrame();
    // Raised last, so the whole frame shares one number, which the routines' frame check relies
    // on.
    ++time_.frameCount;
}

void World::frames(int count, double realSeconds) {
    for (int i = 0; i < count; ++i) frame(realSeconds);
}

}  // namespace engine
