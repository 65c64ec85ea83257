// The named set of clips, controllers and override sets that animators play, with the
// cross-reference check over everything loaded.
#include "platform/animation_library.h"

#include <algorithm>

#include "platform/data_reader.h"

namespace engine {

namespace {

// Stores clips, controllers and override sets by name as shared read-only objects, and checks that
// the names they use exist. Entries come in through the add functions, which sort a clip's keys
// and events and resolve a controller's names into indices before storing, so later lookups need
// not do it. Lookups try this library's own maps first, then the fallback. Adding reports no
// problems: loading a folder reads its files first and then runs validate, which resolves each
// controller again on a copy to collect error lines. Entries added or loaded singly need their own
// validate call.
bool isBoolLike(ParamKind k) { return k == ParamKind::Bool || k == ParamKind::Trigger; }

// Resolves state and parameter names into indices; errors for the ones that do not exist.
void compile(AnimatorController& c, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& at, const std::string& m) {
        if (problems) problems->push_back(at + ": " + m);
    };
    for (size_t i = 0; i < c.transitions.size(); ++i) {
        AnimTransition& t = c.transitions[i];
        std::string at = "/controllers/" + DataReader::key(c.name) + "/transitions/" + std::to_string(i);
        // -1 is also what stateIndex gives for an unknown name, so the check below has to look at
        // the text of `from` as well as the index.
        t.fromIndex = t.from == "any" ? -1 : c.stateIndex(t.from);
        t.toIndex = c.stateIndex(t.to);
        if (t.from != "any" && t.fromIndex < 0) problem(at + "/from", "no state '" + t.from + "'");
        if (t.toIndex < 0) problem(at + "/to", "no state '" + t.to + "'");
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            AnimCondition& cond = t.conditions[k];
            cond.parameterIndex = c.parameterIndex(cond.parameter);
            std::string ca = at + "/when/" + std::to_string(k);
            if (cond.parameterIndex < 0) {
                problem(ca, "no parameter '" + cond.parameter + "'");
                // The kind check below uses the index to reach into parameters, so a condition
                // whose parameter was not found must stop here.
                continue;
            }
            bool boolTest = cond.op == AnimCondition::Op::IsTrue || cond.op == AnimCondition::Op::IsFalse;
            // The two sides must agree. "Speed > 0.5" on a bool gives boolTest false against true,
            // and "!Speed" on a float gives true against false; both are problems.
            if (boolTest != isBoolLike(c.parameters[static_cast<size_t>(cond.parameterIndex)].kind))
                problem(ca, boolTest ? "'" + cond.parameter + "' is a number: compare it (> < == !=)"
                                     : "'" + cond.parameter + "' is a bool or trigger: test it by name");
        }
    }
}

}  // namespace

// Linear search; the first match wins, so of two states with one name the later cannot be reached
// by name. The reader also calls this to spot duplicates while it builds the list.
int AnimatorController::stateIndex(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::parameterIndex(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// ---- the library ----------------------------------------------------------------------------

AnimationLibrary& AnimationLibrary::shared() {
    static AnimationLibrary lib;
    return lib;
}

bool loadAnimationLibrary(const std::string& dir, std::vector<std::string>& errors) {
    return AnimationLibrary::shared().loadDirectory(dir, errors);
}

void AnimationLibrary::addClip(AnimationClip clip) {
    // Copied before the move below: since C++17 the right side of an assignment is evaluated
    // first, so clip.name would already be moved from when used as the key.
    std::string name = clip.name;
    // A stable sort keeps keys with equal times in their given order, so two keys at 0.5 still
    // make a jump from the first value to the second.
    for (auto& t : clip.tracks)
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    std::stable_sort(clip.events.begin(), clip.events.end(), [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    // Written as !(x > 0) so that NaN is caught along with zero and negative lengths; all become
    // 0.001 seconds, which keeps the stored length above zero.
    if (!(clip.length > 0)) clip.length = 1e-3f;
    clips_[name] = std::make_shared<const AnimationClip>(std::move(clip));
}

// Takes its own copy, because compile writes indices into it and the stored object is const.
// Problems are dropped here; validate finds them again.
void AnimationLibrary::addController(AnimatorController controller) {
    std::string name = controller.name;
    compile(controller, nullptr);
    // Gives controllers built in code the rule the reader applies to files: with no condition and
    // no exit time, the transition waits for exitTime, which is 1 (the clip's end) unless it was
    // set.
    for (auto& t : controller.transitions)
        if (t.conditions.empty() && !t.hasExitTime) t.hasExitTime = true;
    controllers_[name] = std::make_shared<const AnimatorController>(std::move(controller));
}

void AnimationLibrary::addOverrideSet(OverrideSet set) {
    std::string name = set.name;
    overrides_[name] = std::make_shared<const OverrideSet>(std::move(set));
}

// An own entry hides a fallback entry of the same name. The search goes on through the fallback's
// own fallback, so the chain must not lead back to this library. Null means no library in the
// chain has the name.
std::shared_ptr<const AnimationClip> AnimationLibrary::clipPtr(const std::string& name) const {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    return fallback_ ? fallback_->clipPtr(name) : nullptr;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::controllerPtr(const std::string& name) const {
    auto it = controllers_.find(name);
    if (it != controllers_.end()) return it->second;
    return fallback_ ? fallback_->controllerPtr(name) : nullptr;
}

std::shared_ptr<const OverrideSet> AnimationLibrary::overridePtr(const std::string& name) const {
    auto it = overrides_.find(name);
    if (it != overrides_.end()) return it->second;
    return fallback_ ? fallback_->overridePtr(name) : nullptr;
}

namespace {
// Adds the map's keys to the names from the fallback. A name present in both appears twice until
// unique drops it, and unique only removes neighbours, so the sort must come first.
template <class M>
std::vector<std::string> namesOf(const M& own, std::vector<std::string> more) {
    for (auto& n : keysOf(own)) more.push_back(std::move(n));
    std::sort(more.begin(), more.end());
    more.erase(std::unique(more.begin(), more.end()), more.end());
    return more;
}
}  // namespace

std::vector<std::string> AnimationLibrary::controllerNames() const {
    return namesOf(controllers_, fallback_ ? fallback_->controllerNames() : std::vector<std::string>{});
}
std::vector<std::string> AnimationLibrary::overrideNames() const {
    return namesOf(overrides_, fallback_ ? fallback_->overrideNames() : std::vector<std::string>{});
}
std::vector<std::string> AnimationLibrary::clipNames() const {
    return namesOf(clips_, fallback_ ? fallback_->clipNames() : std::vector<std::string>{});
}

// Leaves fallback_ set, so names can still resolve there afterwards. Objects that someone holds
// through a shared_ptr stay alive.
void AnimationLibrary::clear() {
    clips_.clear();
    controllers_.clear();
    overrides_.clear();
    origins_.clear();
}

bool AnimationLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    // The caller's list may already hold errors, so success is judged by growth, not by emptiness.
    std::size_t before = errors.size();
    loadJsonFolder(dir, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
    validate(errors);  // names may point into other files
    return errors.size() == before;
}

// Does not run validate, since the file may name entries that are loaded later; call it once
// everything is in.
bool AnimationLibrary::loadFile(const std::string& file, std::vector<std::string>& errors) {
    return loadJsonFile(file, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

bool AnimationLibrary::validate(std::vector<std::string>& errors) const {
    std::size_t before = errors.size();
    // Entries that no file supplied have no origin and are reported as "(code)".
    auto origin = [&](const std::string& k) {
        auto it = origins_.find(k);
        return it == origins_.end() ? std::string("(code)") : it->second;
    };
    for (const auto& [name, c] : controllers_) {
        std::string file = origin("controller:" + name);
        std::vector<std::string> problems;
        // The stored controller is const, so the check compiles a copy and throws it away; only
        // the messages are kept.
        AnimatorController copy = *c;
        compile(copy, &problems);
        for (const auto& p : problems) errors.push_back(file + ": " + p);
        for (size_t i = 0; i < c->states.size(); ++i) {
            const std::string& clip = c->states[i].clip;
            // An empty clip name is a valid state that plays nothing. Other names may also resolve
            // in the fallback, though only this library's own controllers are checked.
            if (!clip.empty() && !clipPtr(clip))
                errors.push_back(file + ": /controllers/" + DataReader::key(name) + "/states/" + std::to_string(i) +
                                 "/clip: no clip '" + clip + "'");
        }
    }
    for (const auto& [name, s] : overrides_) {
        std::string file = origin("override:" + name);
        std::string at = "/overrides/" + DataReader::key(name);
        if (!s->controller.empty() && !controllerPtr(s->controller))
            errors.push_back(file + ": " + at + "/controller: no controller '" + s->controller + "'");
        for (const auto& [from, to] : s->clips) {
            // Both errors point at the same JSON path because the original clip's name is the key
            // there; the message tells which side is missing.
            if (!clipPtr(from)) errors.push_back(file + ": " + at + "/clips/" + DataReader::key(from) + ": no clip '" + from + "' to replace");
            if (!clipPtr(to)) errors.push_back(file + ": " + at + "/clips/" + DataReader::key(from) + ": no clip '" + to + "'");
        }
    }
    return errors.size() == before;
}

}  // namespace engine
