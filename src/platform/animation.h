#pragma once
// Animators: small state machines, driven by named parameters, that play keyframe clips
// on an object and its children. Controllers, clips and override sets are content
// (content/animations/*.json, described in its README) or added by code.
//
//   auto* anim = getComponent<engine::Animator>();
//   anim->setBool("Combo", true);
//   anim->setTrigger("Warn");
//   anim->setOverrides("Skin3");  // same controller, the skin's clips
//
// Animators advance in the update phase of the frame, in scaled time (or real time when
// `unscaledTime` is set). Unknown parameters, states and clips are ignored with one log
// line per animator and name: game code never fails on them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace engine {

// ---- clips ------------------------------------------------------------------------------

enum class AnimProperty : uint8_t {
    Color,            // SpriteRenderer / Text / Image colour, MeshRenderer material colour
    Alpha,            // alpha of the same (or the CanvasGroup's alpha)
    Scale,            // local scale
    Position,         // local position (anchored position on a RectTransform)
    Rotation,         // local rotation about z, degrees
    Sprite,           // step: SpriteRenderer / Image sprite
    RendererEnabled,  // step: renderers, texts and images switched on or off
    Active,           // step: the target object shown or hidden
};
const char* animPropertyName(AnimProperty p);

enum class Interpolation : uint8_t { Linear, Step, Smooth };

struct Keyframe {
    float time = 0;
    float v[4] = {0, 0, 0, 0};  // colour rgba, vector xyz, or v[0] for a number / flag
    std::string sprite;         // Sprite tracks
};

struct AnimTrack {
    std::string path;  // "" for the animator's object, else a child path "a/b"
    AnimProperty property = AnimProperty::Color;
    Interpolation interpolation = Interpolation::Linear;  // step properties always step
    bool hasZ = false;                                    // position / scale keys gave a z
    std::vector<Keyframe> keys;                           // sorted by time
};

// Calls an operation by name on the components of the animator's object.
struct AnimEvent {
    float time = 0;
    std::string method;
    std::string component;  // registered type name; "" = every component that has it
    EventArg arg;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    bool destroyAtEnd = false;  // a clip played once destroys its object when it ends
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // sorted by time
};

// ---- controllers ---------------------------------------------------------------------------

enum class ParamKind : uint8_t { Bool, Trigger, Float, Int };

struct AnimParameter {
    std::string name;
    ParamKind kind = ParamKind::Bool;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimCondition {
    enum class Op : uint8_t { IsTrue, IsFalse, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Op op = Op::IsTrue;
    float threshold = 0;
    int parameterIndex = -1;  // filled in when the controller is added to a library
};

struct AnimTransition {
    std::string from;  // a state name, or "any"
    std::string to;
    std::vector<AnimCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state (1 = the clip's end)
    bool canTransitionToSelf = false;  // "any" transitions only
    int fromIndex = -1;  // filled in when added: -1 = any
    int toIndex = -1;
};

struct AnimState {
    std::string name;
    std::string clip;  // "" = a state that plays nothing
    float speed = 1;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;  // the first is the entry state
    std::vector<AnimTransition> transitions;
    int stateIndex(const std::string& n) const;
    int parameterIndex(const std::string& n) const;
};

// Clip swaps: a skin keeps its controller and replaces clips by name.
struct OverrideSet {
    std::string name;
    std::string controller;  // informational; "" = any
    std::map<std::string, std::string> clips;  // original clip -> replacement
};

class AnimationLibrary {
public:
    // Reads every *.json under `dir` in name order, then checks that every reference
    // (a state's clip, a transition's states and parameters, an override's clips) exists.
    // Each problem is an error "file: /json/path: message"; a broken entry is left out,
    // the rest still load.
    bool loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    bool loadFile(const std::string& file, std::vector<std::string>& errors);
    bool loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors);
    // Cross-reference check over everything loaded (loadDirectory runs it).
    bool validate(std::vector<std::string>& errors) const;

    void addClip(AnimationClip clip);
    void addController(AnimatorController controller);
    void addOverrideSet(OverrideSet set);

    // This library's own entries first, then the fallback's.
    const AnimationClip* clip(const std::string& name) const { return clipPtr(name).get(); }
    const AnimatorController* controller(const std::string& name) const { return controllerPtr(name).get(); }
    const OverrideSet* overrideSet(const std::string& name) const { return overridePtr(name).get(); }
    // Shared, so an animator keeps what it plays even if an entry is replaced.
    std::shared_ptr<const AnimationClip> clipPtr(const std::string& name) const;
    std::shared_ptr<const AnimatorController> controllerPtr(const std::string& name) const;
    std::shared_ptr<const OverrideSet> overridePtr(const std::string& name) const;
    std::vector<std::string> controllerNames() const;  // sorted, fallback included
    std::vector<std::string> overrideNames() const;
    std::vector<std::string> clipNames() const;

    void setFallback(const AnimationLibrary* fallback) { fallback_ = fallback; }
    void clear();

    // The process-wide library that content loads into; every world's library falls
    // back to it.
    static AnimationLibrary& shared();

private:
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
    std::map<std::string, std::shared_ptr<const AnimatorController>> controllers_;
    std::map<std::string, std::shared_ptr<const OverrideSet>> overrides_;
    std::map<std::string, std::string> origins_;  // "clip:Name" -> file, for error lines
    const AnimationLibrary* fallback_ = nullptr;
};

// Fills AnimationLibrary::shared() from content/animations.
bool loadAnimationLibrary(const std::string& dir, std::vector<std::string>& errors);

// ---- the component -------------------------------------------------------------------------

class Animator : public Component {
public:
    std::string controller;  // a controller of the animation library
    std::string overrides;   // an override set, "" = none
    float speed = 1;
    bool unscaledTime = false;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name);
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name);
    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name);
    bool hasParameter(const std::string& name);

    // Jumps to a state now (from its start).
    void play(const std::string& stateName);
    const std::string& currentState();  // "" when there is no controller
    bool isInState(const std::string& name);
    float normalizedTime() const;       // of the current state: 1 at the clip's end
    void setOverrides(const std::string& name);
    const std::string& currentClip();   // after overrides; "" for none

    // Advances by `dt` (already scaled); the animation module calls it every frame.
    void advance(float dt);

    void onEnable() override;
    void onDisable() override;
    static void reflect(Reflect<Animator>& r);

    Animator() = default;
    Animator(const Animator& o);

private:
    struct Param {
        float value = 0;
        ParamKind kind = ParamKind::Bool;
    };
    struct Target {  // what a track writes to, resolved on the clip's first frame
        Handle<Object> object;
        Handle<Component> colored[4];  // sprite renderer, text, image, mesh renderer
        Handle<Component> group;       // a CanvasGroup (alpha)
        Handle<Component> rect;        // a RectTransform (position)
        bool resolved = false;
    };
    friend class AnimationSystem;
    bool ensure();  // resolves the controller (and overrides) when their names change
    Param* param(const std::string& name);
    void enter(int state);
    void resolveClip();
    bool evaluateTransitions();
    bool transitionReady(const AnimTransition& t) const;
    void apply(float t);
    void applyTrack(const AnimTrack& track, Target& target, Object& o, float t);
    void resolveTarget(const AnimTrack& track, Target& target);
    void fireEvents(float from, float to, bool inclusiveStart);
    void warnOnce(const std::string& what);

    std::shared_ptr<const AnimatorController> controller_;
    std::shared_ptr<const OverrideSet> overrideSet_;
    std::shared_ptr<const AnimationClip> clip_;
    std::string resolvedController_, resolvedOverrides_;
    std::vector<Param> params_;
    std::vector<Target> targets_;  // one per track of clip_
    std::vector<std::string> warned_;
    int state_ = -1;
    float stateTime_ = 0;
    int registryIndex_ = -1;  // place in the module's list, -1 when not there
    bool finished_ = false;   // a clip played once has reached its end and written it
    bool justEntered_ = false;
    bool resolved_ = false;   // controller looked up since the last enable
};

// The world's animation module: advances every enabled animator in the update phase and
// holds the world's library (which falls back to the shared one; tests add to it).
class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world);
    AnimationLibrary& library() { return library_; }
    void update(World& world) override;

    void add(Animator* a);
    void remove(Animator* a);
    std::size_t animatorCount() const { return animators_.size(); }

private:
    AnimationLibrary library_;
    std::vector<Animator*> animators_;
    std::vector<Handle<Animator>> running_;  // this frame's list: events may add or remove
};

// The library reachable from a world (its module's), or the shared one.
AnimationLibrary& animationLibrary(World& world);

}  // namespace engine
