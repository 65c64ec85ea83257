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

#include "platform/animation_library.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace engine {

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
