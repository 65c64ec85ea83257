// The runtime: the Animator component, which plays a controller's clips on its object
// and children, and the world's module that advances the animators.
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"

namespace engine {

// Prefers the world's own library, which falls back to the shared one; a world without the system
// uses the shared library directly.
AnimationLibrary& animationLibrary(World& world) {
    if (AnimationSystem* s = world.system<AnimationSystem>()) return s->library();
    return AnimationLibrary::shared();
}

// ---- the animator ---------------------------------------------------------------------------

void Animator::reflect(Reflect<Animator>& r) {
    // These fields are the settings that the copy constructor carries over. The methods take one
    // string, a form that an event's string argument can supply.
    r.field("controller", &Animator::controller)
        .field("overrides", &Animator::overrides)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime)
        .method("setTrigger", &Animator::setTrigger)
        .method("resetTrigger", &Animator::resetTrigger)
        .method("play", &Animator::play)
        .method("setOverrides", &Animator::setOverrides);
}
VORSILT_REGISTER(Animator);

Animator::Animator(const Animator& o)
    : Component(o), controller(o.controller), overrides(o.overrides), speed(o.speed), unscaledTime(o.unscaledTime) {}

// Remembers the texts it has logged, so a problem met in every frame gives one line per animator.
void Animator::warnOnce(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    logLine(object().path() + ": Animator: " + what);
}

// Brings the resolved data in line with the two public names and tells whether there is a
// controller. A new controller name starts over with default parameters in state 0; a new override
// name alone keeps state, time and parameters and swaps the clip.
bool Animator::ensure() {
    // Every operation comes through here: the usual case is two short string compares.
    if (resolved_ && controller == resolvedController_ && overrides == resolvedOverrides_) return controller_ != nullptr;
    AnimationLibrary& lib = animationLibrary(world());
    bool fresh = !resolved_ || controller != resolvedController_;
    // Must come before the controller part, because enter(0) chooses its clip through
    // overrideSet_.
    if (fresh || overrides != resolvedOverrides_) {
        resolvedOverrides_ = overrides;
        overrideSet_ = overrides.empty() ? nullptr : lib.overridePtr(overrides);
        if (!overrides.empty() && !overrideSet_) warnOnce("unknown override set '" + overrides + "'");
    }
    if (fresh) {
        // Set even if the lookup then fails, so an unknown name is not searched for again in each
        // frame. It is tried again when the name changes or after the animator was disabled.
        resolved_ = true;
        resolvedController_ = controller;
        controller_ = controller.empty() ? nullptr : lib.controllerPtr(controller);
        if (!controller_) warnOnce(controller.empty() ? "no controller set" : "unknown controller '" + controller + "'");
        params_.clear();
        state_ = -1;
        clip_.reset();
        targets_.clear();
        if (controller_) {
            // Built in the order of the controller's list, so a parameter index is valid for both.
            for (const auto& p : controller_->parameters) params_.push_back({p.defaultValue, p.kind});
            if (!controller_->states.empty()) enter(0);
        }
    } else if (controller_) {
        resolveClip();  // the state goes on, with the skin's clip
    }
    return controller_ != nullptr;
}

// Restarts even when s is the current state. justEntered_ tells the next advance to include events
// at time 0, which its open start would skip.
void Animator::enter(int s) {
    state_ = s;
    stateTime_ = 0;
    finished_ = false;
    justEntered_ = true;
    resolveClip();
}

// Picks the clip for the current state, replaced by the override set if that has an entry.
// stateTime_ is left alone, so a swap 0.5 seconds into a run goes on at 0.5 seconds.
void Animator::resolveClip() {
    clip_.reset();
    targets_.clear();
    if (!controller_ || state_ < 0) return;
    const std::string* name = &controller_->states[static_cast<size_t>(state_)].clip;
    if (overrideSet_) {
        auto it = overrideSet_->clips.find(*name);
        if (it != overrideSet_->clips.end()) name = &it->second;
    }
    if (name->empty()) return;
    clip_ = animationLibrary(world()).clipPtr(*name);
    if (!clip_) {
        warnOnce("unknown clip '" + *name + "'");
        return;
    }
    // New entries are unresolved; apply looks up their objects when it first needs them.
    targets_.resize(clip_->tracks.size());
    // A clip swapped in after the old one had ended still has to be written once.
    finished_ = false;
}

// Returns a pointer into params_, which stays good until ensure rebuilds the list for another
// controller, so use it at once. Null means no controller or an unknown name.
Animator::Param* Animator::param(const std::string& name) {
    if (!ensure()) return nullptr;
    int i = controller_->parameterIndex(name);
    if (i < 0) {
        warnOnce("unknown parameter '" + name + "'");
        return nullptr;
    }
    return &params_[static_cast<size_t>(i)];
}

// Values are floats for all parameter kinds; a bool or trigger is 1 or 0.
void Animator::setBool(const std::string& name, bool value) {
    if (Param* p = param(name)) p->value = value ? 1.0f : 0.0f;
}
bool Animator::getBool(const std::string& name) {
    Param* p = param(name);
    return p && p->value != 0;
}
// The trigger stays set until a transition with a condition on it fires, resetTrigger clears it or
// the parameters are rebuilt.
void Animator::setTrigger(const std::string& name) { setBool(name, true); }
void Animator::resetTrigger(const std::string& name) { setBool(name, false); }
void Animator::setFloat(const std::string& name, float value) {
    // An int parameter keeps the whole part, cut towards zero: 2.7 becomes 2 and -2.7 becomes -2.
    if (Param* p = param(name)) p->value = p->kind == ParamKind::Int ? std::trunc(value) : value;
}
float Animator::getFloat(const std::string& name) {
    Param* p = param(name);
    return p ? p->value : 0.0f;
}
void Animator::setInteger(const std::string& name, int value) {
    if (Param* p = param(name)) p->value = static_cast<float>(value);
}
int Animator::getInteger(const std::string& name) {
    Param* p = param(name);
    return p ? static_cast<int>(p->value) : 0;
}
bool Animator::hasParameter(const std::string& name) {
    return ensure() && controller_->parameterIndex(name) >= 0;
}

// Enters the state at once, without regard to transitions or conditions. An unknown name is logged
// and the current state goes on.
void Animator::play(const std::string& stateName) {
    if (!ensure()) return;
    int s = controller_->stateIndex(stateName);
    if (s < 0) warnOnce("unknown state '" + stateName + "'");
    else enter(s);
}

const std::string& Animator::currentState() {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string none;
    if (!ensure() || state_ < 0) return none;
    return controller_->states[static_cast<size_t>(state_)].name;
}

bool Animator::isInState(const std::string& name) { return currentState() == name; }

// Not wrapped for loops: 3 seconds into a 2 second clip gives 1.5, so an exit time of 1.5 waits
// for one and a half cycles. A state without a clip counts as finished, at 1.
float Animator::normalizedTime() const {
    if (state_ < 0) return 0;
    if (!clip_) return 1;
    return stateTime_ / clip_->length;
}

// Resolves right away, so the new clip is in place on return. A direct change of the field is
// picked up by the next call that goes through ensure.
void Animator::setOverrides(const std::string& name) {
    overrides = name;
    ensure();
}

const std::string& Animator::currentClip() {
    static const std::string none;
    ensure();
    return clip_ ? clip_->name : none;
}

// Exit time and conditions must hold together. An unresolved target or parameter keeps the
// transition from firing, which also guards the indexing into params_.
bool Animator::transitionReady(const AnimTransition& t) const {
    if (t.toIndex < 0) return false;
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    for (const auto& c : t.conditions) {
        if (c.parameterIndex < 0) return false;
        float v = params_[static_cast<size_t>(c.parameterIndex)].value;
        bool ok = false;
        switch (c.op) {
            case AnimCondition::Op::IsTrue: ok = v != 0; break;
            case AnimCondition::Op::IsFalse: ok = v == 0; break;
            case AnimCondition::Op::Greater: ok = v > c.threshold; break;
            case AnimCondition::Op::Less: ok = v < c.threshold; break;
            case AnimCondition::Op::Equals: ok = v == c.threshold; break;
            case AnimCondition::Op::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes the first transition that is ready and stops, so a chain of ready transitions moves on by
// one state per call.
bool Animator::evaluateTransitions() {
    // "any" transitions first, then the current state's, each in the order written.
    for (int pass = 0; pass < 2; ++pass) {
        for (const AnimTransition& t : controller_->transitions) {
            // The text check separates a real "any" from an unknown source name, which has the
            // index -1 too.
            bool fromAny = t.fromIndex == -1 && t.from == "any";
            if (pass == 0 ? !fromAny : (fromAny || t.fromIndex != state_)) continue;
            // Without this, a transition from "any" whose condition stays true would restart its
            // target in each frame.
            if (fromAny && t.toIndex == state_ && !t.canTransitionToSelf) continue;
            if (!transitionReady(t)) continue;
            // Done after all conditions hold: a trigger whose transition still waits for its exit
            // time is kept for a later frame.
            for (const auto& c : t.conditions)  // a trigger is used up by the transition it fires
                if (params_[static_cast<size_t>(c.parameterIndex)].kind == ParamKind::Trigger)
                    params_[static_cast<size_t>(c.parameterIndex)].value = 0;
            enter(t.toIndex);
            return true;
        }
    }
    return false;
}

// One time step. Transitions come first, so a newly entered state already gets this step; then
// time moves, events fire and tracks are written.
void Animator::advance(float dt) {
    if (!ensure() || state_ < 0) return;
    evaluateTransitions();
    // Read and cleared before events run, because an event method may call play, which sets the
    // flag again for the next step.
    bool entered = justEntered_;
    justEntered_ = false;
    float prev = stateTime_;
    // The two speeds multiply: a step of 0.1 at animator speed 2 and state speed 0.5 adds 0.1.
    stateTime_ += dt * speed * controller_->states[static_cast<size_t>(state_)].speed;
    // With a negative speed, time stops at the start of the clip.
    if (stateTime_ < 0) stateTime_ = 0;
    // The time above still grows after the clip has ended, so an exit time above 1 can be reached.
    if (!clip_ || finished_) return;
    // Keep the clip alive through events that may switch this animator's state.
    std::shared_ptr<const AnimationClip> clip = clip_;
    int state = state_;
    const float len = clip->length;
    if (clip->loop) {
        fireEvents(prev, stateTime_, entered);
        // An event may have switched the state or clip, and then the old one must not be written.
        // fmod brings the running time back into the clip: 2.3 seconds in a 1 second clip is
        // sampled at 0.3.
        if (state_ == state && clip_ == clip) apply(std::fmod(stateTime_, len));
        return;
    }
    // Held at the end: from 0.9 with a step of 0.2 in a 1 second clip, events after 0.9 up to 1.0
    // fire and the tracks are written at exactly 1.0.
    float t = std::min(stateTime_, len);
    fireEvents(std::min(prev, len), t, entered);
    if (state_ != state || clip_ != clip) return;
    apply(t);
    if (stateTime_ >= len) {
        // Written once at its end; then the clip leaves the object to game code.
        finished_ = true;
        // Comes after the last values are written and the events at the end have fired.
        if (clip->destroyAtEnd) world().destroy(object());
    }
}

// Fires the events in the span after from, up to and including to. Leaving out the start keeps an
// event on a frame boundary from firing twice; inclusiveStart adds it for a state just entered. A
// span that runs backwards fires nothing.
void Animator::fireEvents(float from, float to, bool inclusiveStart) {
    if (!clip_ || clip_->events.empty() || to < from) return;
    std::shared_ptr<const AnimationClip> clip = clip_;
    const float len = clip->length;
    // Calls the method on each component of the animator's object that has it, or, if the event
    // names a component, on those of that type alone.
    auto fire = [&](const AnimEvent& e) {
        bool found = false;
        Object& o = object();
        // Goes by index and asks for the size again each time, since a called method may add
        // components to the object.
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (!e.component.empty() && c->type().name != e.component) continue;
            const MethodInfo* m = c->type().method(e.method);
            if (!m) continue;
            found = true;
            world().guarded(*c, kEventCall, [&] { m->call(*c, e.arg); });
        }
        if (!found) warnOnce("no component takes event '" + e.method + "'");
    };
    auto window = [&](float lo, float hi, bool inclusive) {
        for (const AnimEvent& e : clip->events)
            if ((inclusive ? e.time >= lo : e.time > lo) && e.time <= hi) fire(e);
    };
    if (!clip->loop) {
        window(from, to, inclusiveStart);
        return;
    }
    // A looping clip: one window per cycle crossed (bounded, for very short clips).
    float cycleStart = std::floor(from / len) * len;
    bool first = true;
    for (int guard = 0; guard < 64 && cycleStart <= to; ++guard, cycleStart += len) {
        // Later cycles start at 0 with the start included, so an event at time 0 fires on each
        // wrap.
        float lo = first ? from - cycleStart : 0.0f;
        float hi = std::min(to - cycleStart, len);
        window(lo, hi, first ? inclusiveStart : true);
        first = false;
        // Checked after each window, so no further cycle of the old clip starts once an event has
        // switched the state to another clip.
        if (state_ < 0 || clip_ != clip) return;
        // A step that ends exactly on a cycle boundary goes round once more and fires events at
        // time 0 there. The next step starts at that point with the start left out, so they would
        // be missed otherwise.
        if (to - cycleStart < len) break;
    }
}

namespace {

// Value of one channel at a time, from keys sorted by time. With keys 0 at 0 s and 10 at 2 s, time
// 0.5 gives 2.5 linear, 1.5625 smooth and 0 step.
float sampleTrack(const AnimTrack& t, float time, int channel) {
    const auto& k = t.keys;
    if (k.empty()) return 0;
    // Outside the keys the nearest end value holds. These two returns also ensure that the search
    // below finds a key with another one before it.
    if (time <= k.front().time) return k.front().v[channel];
    if (time >= k.back().time) return k.back().v[channel];
    // Finds the first key later than time, so a is the last key at or before it.
    auto it = std::upper_bound(k.begin(), k.end(), time, [](float x, const Keyframe& key) { return x < key.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    if (t.interpolation == Interpolation::Step) return a.v[channel];
    float span = b.time - a.time;
    float u = span > 0 ? (time - a.time) / span : 1.0f;
    if (t.interpolation == Interpolation::Smooth) u = u * u * (3 - 2 * u);
    return a.v[channel] + (b.v[channel] - a.v[channel]) * u;
}

// The whole key in force at a time, for values such as sprite names that are not channels. Before
// the first key, that key is used. It needs at least one key, which applyTrack checks.
const Keyframe& stepKey(const AnimTrack& t, float time) {
    auto it = std::upper_bound(t.keys.begin(), t.keys.end(), time, [](float x, const Keyframe& key) { return x < key.time; });
    return it == t.keys.begin() ? t.keys.front() : *(it - 1);
}

// Takes just the four types that resolveTarget puts into colored. The last line casts without a
// test, so another type here would be read as a MeshRenderer.
Color& colorOf(Component& c) {
    const TypeInfo* t = &c.type();
    if (t == &typeInfo<SpriteRenderer>()) return static_cast<SpriteRenderer&>(c).color;
    if (t == &typeInfo<Text>()) return static_cast<Text&>(c).color;
    if (t == &typeInfo<Image>()) return static_cast<Image&>(c).color;
    return static_cast<MeshRenderer&>(c).materialColor;
}

}  // namespace

// Looks up the object and the components a track writes to, once per clip resolution, so playing
// does not search by path in each frame. An empty path means the animator's own object.
void Animator::resolveTarget(const AnimTrack& tr, Target& tg) {
    // Set before the search, so a missing child is not looked for again until the clip is resolved
    // anew.
    tg.resolved = true;
    Object* o = tr.path.empty() ? &object() : object().findChild(tr.path);
    tg.object = o;
    if (!o) {
        warnOnce("no child '" + tr.path + "' for clip '" + (clip_ ? clip_->name : std::string()) + "'");
        return;
    }
    // The slots have a fixed order: applyTrack casts slot 0 to SpriteRenderer and slot 2 to Image.
    tg.colored[0] = exactComponent<SpriteRenderer>(*o);
    tg.colored[1] = exactComponent<Text>(*o);
    tg.colored[2] = exactComponent<Image>(*o);
    tg.colored[3] = exactComponent<MeshRenderer>(*o);
    tg.group = exactComponent<CanvasGroup>(*o);
    tg.rect = exactComponent<RectTransform>(*o);
}

// Writes one track at time t. The cached components may have gone since they were looked up, so
// each is fetched through its handle and tested before use.
void Animator::applyTrack(const AnimTrack& tr, Target& tg, Object& o, float t) {
    if (tr.keys.empty()) return;
    switch (tr.property) {
        case AnimProperty::Color: {
            Color c{sampleTrack(tr, t, 0), sampleTrack(tr, t, 1), sampleTrack(tr, t, 2), sampleTrack(tr, t, 3)};
            for (const auto& h : tg.colored)
                if (Component* x = h.get()) colorOf(*x) = c;
            break;
        }
        case AnimProperty::Alpha: {
            float a = sampleTrack(tr, t, 0);
            // With a canvas group its alpha is set and the colours stay as they are; otherwise the
            // alpha goes into each coloured component, leaving red, green and blue alone.
            if (auto* g = static_cast<CanvasGroup*>(tg.group.get())) {
                g->alpha = a;
            } else {
                for (const auto& h : tg.colored)
                    if (Component* x = h.get()) colorOf(*x).a = a;
            }
            break;
        }
        case AnimProperty::Scale: {
            // Unless a key gave z, the object's present z is kept, so a flat animation does not
            // reset depth set elsewhere. The setter is skipped when nothing changes; position does
            // the same.
            Vec3 s{sampleTrack(tr, t, 0), sampleTrack(tr, t, 1), tr.hasZ ? sampleTrack(tr, t, 2) : o.localScale().z};
            if (!(s == o.localScale())) o.setLocalScale(s);
            break;
        }
        case AnimProperty::Position: {
            Vec2 p{sampleTrack(tr, t, 0), sampleTrack(tr, t, 1)};
            // A UI element moves by its anchored position, where z of the track has no use.
            if (auto* rt = static_cast<RectTransform*>(tg.rect.get())) {
                rt->anchoredPosition = p;
            } else {
                Vec3 q{p.x, p.y, tr.hasZ ? sampleTrack(tr, t, 2) : o.localPosition().z};
                if (!(q == o.localPosition())) o.setLocalPosition(q);
            }
            break;
        }
        case AnimProperty::Rotation: o.setLocalRotation(Quat::fromZ(sampleTrack(tr, t, 0))); break;
        case AnimProperty::Sprite: {
            // Compared first, so the name is assigned only on the frames where it changes.
            const std::string& name = stepKey(tr, t).sprite;
            if (auto* r = static_cast<SpriteRenderer*>(tg.colored[0].get()); r && r->sprite.name != name) r->sprite.name = name;
            if (auto* r = static_cast<Image*>(tg.colored[2].get()); r && r->sprite.name != name) r->sprite.name = name;
            break;
        }
        case AnimProperty::RendererEnabled: {
            bool on = stepKey(tr, t).v[0] != 0;
            // Goes through the component list instead of the cached slots, so several renderers of
            // one type on the object are switched together.
            for (const auto& c : o.components()) {
                const TypeInfo* ty = &c->type();
                if ((ty == &typeInfo<SpriteRenderer>() || ty == &typeInfo<MeshRenderer>() || ty == &typeInfo<Text>() ||
                     ty == &typeInfo<Image>()) &&
                    c->enabled() != on)
                    c->setEnabled(on);
            }
            break;
        }
        case AnimProperty::Active: {
            bool on = stepKey(tr, t).v[0] != 0;
            // Called only on a change, since this can set off onDisable, even of this animator
            // when the track targets its own object.
            if (o.activeSelf() != on) o.setActive(on);
            break;
        }
    }
}

// Tracks are written in order, so for a shared value the later one wins: an alpha track after a
// colour track decides the alpha.
void Animator::apply(float t) {
    if (!clip_) return;
    std::shared_ptr<const AnimationClip> clip = clip_;
    // The second bound covers a targets_ list that was cleared while tracks are being written.
    for (size_t i = 0; i < clip->tracks.size() && i < targets_.size(); ++i) {
        const AnimTrack& tr = clip->tracks[i];
        Target& tg = targets_[i];
        if (!tg.resolved) resolveTarget(tr, tg);
        if (Object* o = tg.object.get()) applyTrack(tr, tg, *o, t);
        if (clip_ != clip) return;  // switching something off may have changed the state
    }
}

// Joins the system that advances it. A world without that system leaves the animator idle, though
// direct calls such as play still work.
void Animator::onEnable() {
    if (AnimationSystem* s = world().system<AnimationSystem>()) s->add(this);
}

void Animator::onDisable() {
    if (AnimationSystem* s = world().system<AnimationSystem>()) s->remove(this);
    // Switched off and on again, an animator starts over from its entry state.
    resolved_ = false;
    justEntered_ = false;
}

// ---- the module -----------------------------------------------------------------------------

AnimationSystem::AnimationSystem(World&) { library_.setFallback(&AnimationLibrary::shared()); }

// The index kept in the animator doubles as the sign that it is registered, so a second add does
// nothing.
void AnimationSystem::add(Animator* a) {
    if (a->registryIndex_ >= 0) return;
    a->registryIndex_ = static_cast<int>(animators_.size());
    animators_.push_back(a);
}

// Removes in constant time by moving the last animator into the gap: taking A out of A, B, C
// leaves C, B. The order of animators is therefore not fixed. An animator that is not in this list
// is ignored.
void AnimationSystem::remove(Animator* a) {
    int i = a->registryIndex_;
    if (i < 0 || i >= static_cast<int>(animators_.size()) || animators_[static_cast<size_t>(i)] != a) return;
    Animator* last = animators_.back();
    animators_[static_cast<size_t>(i)] = last;
    // For the last animator this writes its own old index back, so the reset to -1 has to come at
    // the end.
    last->registryIndex_ = i;
    animators_.pop_back();
    a->registryIndex_ = -1;
}

void AnimationSystem::update(World& world) {
    running_.clear();
    // Works on a copy, because events and tracks may enable, disable or destroy animators and
    // change the list meanwhile. Those added during the loop are first advanced in the next
    // update.
    for (Animator* a : animators_) running_.push_back(a);
    const Time& time = world.time();
    for (const auto& h : running_) {
        Animator* a = h.get();
        // Animators destroyed or switched off by an earlier one in this same loop are skipped.
        if (!a || a->registryIndex_ < 0 || !a->isActiveAndEnabled()) continue;
        // Animators on unscaled time do not follow the scaling of game time, which suits menus
        // shown while the game is paused.
        float dt = a->unscaledTime ? time.unscaledDeltaTime : time.deltaTime;
        world.guarded(*a, kOnFrame, [&] { a->advance(dt); });
    }
}

VORSILT_WORLD_MODULE(300, AnimationSystem);

}  // namespace engine