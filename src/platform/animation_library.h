#pragma once
// What animators play: keyframe clips, controllers (states, parameters, transitions) and
// override sets, and the named library they are kept in. Content fills the library
// (content/animations/*.json, read by animation_reader.cpp; its README describes the
// files); code may add to it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/type_info.h"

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

}  // namespace engine
