#pragma once
// Scenes and the world: the frame loop, object creation and destruction, templates,
// scene changes, and the dispatch of every lifecycle callback.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/screen.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/time.h"

namespace engine {

class World;

class Scene {
public:
    Scene(World& world, std::string name, bool isTemplateStore);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    World& world() const { return *world_; }
    // Every object in creation order (roots and children alike).
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    void roots(std::vector<Object*>& out) const;
    bool isTemplateStore() const { return isTemplateStore_; }

private:
    friend class World;
    World* world_;
    std::string name_;
    bool isTemplateStore_;
    std::vector<std::unique_ptr<Object>> objects_;
};

// An engine module that runs at fixed points of the frame (physics, tweens, animators,
// the renderer). Systems run in the order they were added.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void physicsStep(World&) {}   // after components' onPhysicsStep
    virtual void update(World&) {}        // after routines resume, before onLateFrame
    virtual void render(World&) {}        // after onLateFrame
    virtual void sceneUnloaded(World&) {}
    // After the frame's input is read and its clocks advanced, before anything runs.
    virtual void frameStarted(World&, double /*realSeconds*/) {}
    // The current scene is about to go (a scene change, or the world's end): it is intact.
    virtual void sceneEnding(World&, bool /*worldEnding*/) {}
    // The next scene is named and the old one gone; nothing of the new one is built yet.
    virtual void sceneStarting(World&) {}
};

// Engine modules (physics, tweens, animators, widgets...) register a factory, so every
// world gets them without the world knowing each one. Lower priorities run first.
using WorldModuleFactory = std::function<std::unique_ptr<WorldSystem>(World&)>;
int registerWorldModule(int priority, const char* name, WorldModuleFactory factory);
#define VORSILT_WORLD_MODULE(priority, Type)                                                                 \
    static const int VORSILT_CONCAT(vorsiltModule_, __LINE__) = ::engine::registerWorldModule(               \
        priority, #Type, [](::engine::World& w) -> std::unique_ptr<::engine::WorldSystem> {                 \
            return std::make_unique<Type>(w);                                                               \
        })

class Services;

struct WorldConfig {
    int screenWidth = 540;
    int screenHeight = 960;
    uint64_t seed = 1;
    std::unique_ptr<Store> store;  // an in-memory record when null
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that is running (there is one at a time); static game code uses it.
    static World* current();

    Time& time() { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Store& store() { return *store_; }
    Screen& screen() { return screen_; }
    Application& app() { return app_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    // The clocks and the physics step's carry, as a replay needs them to start mid-session.
    double physicsCarry() const { return physicsAccumulator_; }
    void restoreClocks(const Time& t, double physicsCarry) {
        time_ = t;
        physicsAccumulator_ = physicsCarry;
    }

    // ---- the frame ----
    // One frame that took `realSeconds` of real time (capped at 1/3 s).
    void frame(double realSeconds);
    // The frame times come from a real clock (a window, a page), not from a caller that
    // chose them: a frame longer than Time::kStallTime and several times the typical frame
    // of late is then a stall (a busy page, the system away) and advances one physics step,
    // so a live run never jumps ahead in one frame; a device whose every frame is that long
    // plays at its own pace once the typical frame has caught up (a few frames). The
    // recorder keeps the step as taken, so replays play it back unchanged.
    void setLiveClock(bool on) { liveClock_ = on; }
    void frames(int count, double realSeconds);
    // Called at the start of every frame, before input is read (backends feed input here).
    void setInputHook(std::function<void(World&)> hook) { inputHook_ = std::move(hook); }
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);
    // The module of that type made for this world, or nullptr.
    template <class S> S* system() const {
        for (const auto& m : modules_)
            if (auto* s = dynamic_cast<S*>(m.get())) return s;
        return nullptr;
    }
    // Platform services (game service, sharing, adverts, vibration...): scripted fakes
    // until a backend installs real ones.
    Services& services() { return *services_; }
    void setServices(std::unique_ptr<Services> s);

    // ---- scenes ----
    void registerScene(const std::string& name, std::function<void(World&)> builder);
    bool hasScene(const std::string& name) const { return sceneBuilders_.count(name) != 0; }
    // Replaces the current scene at the end of this frame.
    void loadScene(const std::string& name);
    // Replaces it at the end of the next frame, as a background load would.
    void loadSceneAsync(const std::string& name);
    Scene& scene() { return *scene_; }
    Scene& templates() { return *templates_; }
    // The template stored under `name` (a root of the template store), or nullptr.
    Object* findTemplate(const std::string& name) const;

    // ---- objects ----
    // A new object in the current scene (or under `parent`); its components run at once.
    Object& createObject(std::string name, Object* parent = nullptr);
    // A new root in the template store: never runs, only copied.
    Object& createTemplate(std::string name);
    // A deep copy of `original` (a template or a live object) in the current scene.
    Object& instantiate(const Object& original, std::optional<Vec3> position = std::nullopt,
                        std::optional<Quat> rotation = std::nullopt, Object* parent = nullptr);
    // Removes the object (and its children) at the end of this frame, or after `delay`
    // seconds of scaled time.
    void destroy(Object& object, double delay = 0);
    void destroy(Component& component);
    // Objects being built (scene load, instantiate) do not run until the build ends.
    void beginBuild();
    void endBuild();
    // Drops what was built without ever running it (content checks).
    void abortBuild();

    // First active object with the tag / name, in creation order.
    Object* findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<Object*>& out) const;
    Object* find(std::string_view name) const;
    template <class T> T* findObjectOfType() const;

    // Runs a callback, turning a missing reference (or any error) into one log line.
    template <class F> void guarded(Component& c, uint32_t callback, F&& f);
    void reportFailure(Component& c, uint32_t callback, const char* what);

    long long componentCount() const { return static_cast<long long>(allComponents_); }
    std::size_t routineCount() const { return routines_.size(); }

private:
    friend class Object;
    friend class Component;
    struct RoutineEntry {
        Routine::Handle handle;
        Handle<Component> owner;
        long long requestFrame = 0;
    };
    struct DelayedDestroy {
        Handle<Object> object;
        double due;
    };

    Object& newObject(Scene& scene, std::string name, Object* parent);
    // Tagged objects of the current scene by tag, in the order they took it, so searches by
    // tag (every rocket looking for a target) do not walk every bullet.
    void indexTag(Object& o);
    void untag(Object& o);
    void registerComponent(Component& c);
    void awaken(Object& root);
    void runStarts();
    void dispatch(uint32_t callback);
    void resumeRoutines(bool endOfFrame);
    bool stepRoutine(RoutineEntry& e);  // false when it ended
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(Component& owner);
    void processDestroys();
    void teardown(Object& o);
    void applySceneChange();
    Object& cloneTree(const Object& src, Object* parent, std::vector<std::pair<Live*, Live*>>& map);

    Time time_;
    Input input_;
    Random random_;
    Screen screen_;
    Application app_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> templates_;
    std::map<std::string, std::function<void(World&)>> sceneBuilders_;
    std::string pendingScene_;
    int pendingSceneDelay_ = -1;  // frames until the change; -1 none
    std::vector<WorldSystem*> systems_;
    std::vector<std::unique_ptr<WorldSystem>> modules_;
    std::unique_ptr<Services> services_;
    std::function<void(World&)> inputHook_;

    // Per-callback dispatch lists, in buckets by the types' execution order, each bucket in
    // creation order.
    struct DispatchList {
        std::vector<std::pair<int, std::vector<Component*>>> buckets;
        void add(Component* c, int order);
        void clear() { buckets.clear(); }
        template <class P> void prune(P pred);
    };
    DispatchList frameList_, lateList_, physicsList_;
    std::vector<Component*> startList_;
    std::vector<Component*> doomedComponents_;
    std::vector<Object*> doomedObjects_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<RoutineEntry> routines_;
    std::vector<Object*> building_;
    std::map<std::string, std::vector<Object*>, std::less<>> tagIndex_;
    int buildDepth_ = 0;
    uint64_t nextSerial_ = 1;
    std::size_t allComponents_ = 0;
    double physicsAccumulator_ = 0;
    bool liveClock_ = false;
    static constexpr double kStallFactor = 3;     // a stall: this many typical frames, at least
    static constexpr double kTypicalWeight = 0.1; // how fast the typical frame follows the frames
    double typicalFrame_ = 1.0 / 60;              // of a live clock, each capped at kMaxFrameTime
    bool freedThisFrame_ = false;
    Routine::Handle running_;           // the routine executing now, if any
    Component* runningOwner_ = nullptr;
    bool killRunning_ = false;
};

template <class F>
void World::guarded(Component& c, uint32_t callback, F&& f) {
    try {
        f();
    } catch (const MissingReference& e) {
        reportFailure(c, callback, e.what());
    } catch (const std::exception& e) {
        reportFailure(c, callback, e.what());
    }
}

template <class T>
T* World::findObjectOfType() const {
    for (const auto& o : scene_->objects())
        if (o->activeInHierarchy() && !o->isDestroyed())
            if (T* c = o->getComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine
