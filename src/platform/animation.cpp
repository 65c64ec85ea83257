/*
 * Reads animation clips, controllers and override sets from JSON, keeps them in a library and
 * plays them on objects. ClipReader checks the text and collects errors; accepted items are stored
 * as shared const data, and names that cross files are checked once a whole folder is in. On each
 * update the system gives its animators a time step: an animator looks its data up again if a name
 * changed, takes at most one transition, moves its state time, fires the events it passed and
 * writes the tracks. Event methods may switch the state, so playback holds its own clip reference
 * and compares it afterwards.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/data_reader.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"

namespace engine {

// propertyByName compares against these spellings, so they are also the words a clip file must
// use; changing one changes the file format.
const char* animPropertyName(AnimProperty p) {
    switch (p) {
        case AnimProperty::Color: return "color";
        case AnimProperty::Alpha: return "alpha";
        case AnimProperty::Scale: return "scale";
        case AnimProperty::Position: return "position";
        case AnimProperty::Rotation: return "rotation";
        case AnimProperty::Sprite: return "sprite";
        case AnimProperty::RendererEnabled: return "rendererEnabled";
        case AnimProperty::Active: return "active";
    }
    return "?";
}

namespace {

// Properties with nothing in between two keys. The loader forces step interpolation on them, and
// applyTrack reads them with stepKey instead of sampleTrack.
bool isStepProperty(AnimProperty p) {
    return p == AnimProperty::Sprite || p == AnimProperty::RendererEnabled || p == AnimProperty::Active;
}

// Walks the enum values from 0 up to Active, so Active has to stay the last one. When nothing
// matches, out keeps its old value.
bool propertyByName(const std::string& n, AnimProperty& out) {
    for (int i = 0; i <= static_cast<int>(AnimProperty::Active); ++i) {
        auto p = static_cast<AnimProperty>(i);
        if (n == animPropertyName(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

// compile uses this to decide whether a parameter is tested by name or compared with a number.
bool isBoolLike(ParamKind k) { return k == ParamKind::Bool || k == ParamKind::Trigger; }

// "Name", "!Name", "Name > 0.5", "Name < 1", "Name == 2", "Name != 2".
bool parseCondition(const std::string& text, AnimCondition& c, std::string& why) {
    // Blank text gives npos, which is caught before the length arithmetic; the result is then an
    // empty string.
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string s = trim(text);
    // The first sign from this list that occurs in the text decides. "Speed >= 1" is not
    // supported: it matches ">" and leaves "= 1", which fails as a number and is reported.
    static const std::pair<const char*, AnimCondition::Op> ops[] = {{"==", AnimCondition::Op::Equals},
                                                                     {"!=", AnimCondition::Op::NotEqual},
                                                                     {">", AnimCondition::Op::Greater},
                                                                     {"<", AnimCondition::Op::Less}};
    for (const auto& [sym, op] : ops) {
        size_t at = s.find(sym);
        if (at == std::string::npos) continue;
        // "Speed > 0.5" gives the parameter "Speed" and the number text "0.5", both without the
        // blanks around the sign.
        c.parameter = trim(s.substr(0, at));
        std::string num = trim(s.substr(at + std::string(sym).size()));
        char* end = nullptr;
        // strtof stops at the first character it cannot use, so end must sit on the terminator:
        // "0.5s" is refused. It would also read "inf" and "nan", hence the isfinite test, and
        // empty text needs its own check because end is on the terminator there too.
        c.threshold = std::strtof(num.c_str(), &end);
        if (num.empty() || !end || *end != '\0' || !std::isfinite(c.threshold)) {
            why = "expected a number after '" + std::string(sym) + "'";
            return false;
        }
        c.op = op;
        if (c.parameter.empty()) {
            why = "no parameter before '" + std::string(sym) + "'";
            return false;
        }
        return true;
    }
    // No comparison sign, so this is a test by name. "!Grounded" becomes IsFalse on "Grounded",
    // and the second trim lets "! Grounded" through as well.
    c.op = AnimCondition::Op::IsTrue;
    if (!s.empty() && s[0] == '!') {
        c.op = AnimCondition::Op::IsFalse;
        s = trim(s.substr(1));
    }
    // Signs or blanks still left mean a malformed condition, such as "A = 1" or "!!A".
    if (s.empty() || s.find_first_of(" \t=<>!") != std::string::npos) {
        why = "expected \"Name\", \"!Name\" or \"Name > number\"";
        return false;
    }
    c.parameter = s;
    return true;
}

// Turns parsed JSON into clip and controller structs. The methods report into one DataReader and
// go on where they can, so a single load shows many mistakes; they judge success by comparing
// errorCount with its value on entry. The reader is held by reference and has to outlive this
// object.
struct ClipReader {
    DataReader& r;

    // A key's value for the property into k (false with an error when it does not fit).
    bool value(AnimProperty p, const json& v, const std::string& at, Keyframe& k, bool& hasZ) {
        // Channel layout that applyTrack relies on: a colour fills v[0] to v[3], scale and
        // position fill v[0] to v[2], single values sit in v[0]. A break leads to the shared error
        // at the end, while cases with a more exact message return on their own.
        switch (p) {
            case AnimProperty::Color: {
                Color c{1, 1, 1, 1};
                if (!r.colorValue(v, at, c)) return false;
                k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
                return true;
            }
            case AnimProperty::Alpha:
            case AnimProperty::Rotation:
                if (!isFloat(v)) break;
                k.v[0] = v.get<float>();
                return true;
            case AnimProperty::Scale:
            case AnimProperty::Position: {
                float def = p == AnimProperty::Scale ? 1.0f : 0.0f;
                // One number scales x and y alike: 2 is stored as [2, 2, 1]. hasZ stays as it was,
                // so this form alone does not make the track write z.
                if (p == AnimProperty::Scale && isFloat(v)) {
                    k.v[0] = k.v[1] = v.get<float>();
                    k.v[2] = 1;
                    return true;
                }
                if (!v.is_array() || v.size() < 2 || v.size() > 3) break;
                for (size_t i = 0; i < v.size(); ++i)
                    if (!isFloat(v[i])) {
                        r.error(at + "/" + std::to_string(i), "expected a number, got " + v[i].dump());
                        return false;
                    }
                k.v[0] = v[0].get<float>();
                k.v[1] = v[1].get<float>();
                // A missing z gets the neutral value, 1 for scale and 0 for position. It matters
                // when another key of the track does give z.
                k.v[2] = v.size() == 3 ? v[2].get<float>() : def;
                // The flag belongs to the track, not to the key: one key with three numbers makes
                // applyTrack write z for the whole track.
                if (v.size() == 3) hasZ = true;
                return true;
            }
            case AnimProperty::Sprite:
                if (!v.is_string() && !v.is_null()) break;
                k.sprite = v.is_string() ? v.get<std::string>() : std::string();
                return true;
            case AnimProperty::RendererEnabled:
            case AnimProperty::Active:
                if (!v.is_boolean()) break;
                // Stored as 1 or 0; applyTrack turns it back into a bool with a test against 0.
                k.v[0] = v.get<bool>() ? 1.0f : 0.0f;
                return true;
        }
        // Indexed by the enum value of the property, so the entries must keep the order of the
        // enum.
        static const char* expected[] = {"a colour", "a number (0..1)", "a number or [x, y(, z)]", "[x, y(, z)]",
                                         "a number of degrees", "a sprite name", "true or false", "true or false"};
        r.error(at, std::string("expected ") + expected[static_cast<int>(p)] + " for " + animPropertyName(p) +
                        ", got " + v.dump());
        return false;
    }

    // A false result drops this track, and since the error count has risen, the clip around it
    // fails too.
    bool track(const json& j, const std::string& at, AnimTrack& t) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a track object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"path", "property", "interpolation", "keys"}, "a track");
        r.string(j, "path", at, t.path);
        std::string prop, interp = "linear";
        if (!j.contains("property")) r.error(at, "a track needs \"property\"");
        else if (r.string(j, "property", at, prop) && !propertyByName(prop, t.property))
            r.error(at + "/property", "unknown property '" + prop +
                                          "' (color, alpha, scale, position, rotation, sprite, rendererEnabled, active)");
        if (r.string(j, "interpolation", at, interp)) {
            if (interp == "linear") t.interpolation = Interpolation::Linear;
            else if (interp == "step") t.interpolation = Interpolation::Step;
            else if (interp == "smooth") t.interpolation = Interpolation::Smooth;
            else r.error(at + "/interpolation", "expected \"linear\", \"step\" or \"smooth\", got \"" + interp + "\"");
        }
        // Comes after the file's own setting on purpose: a sprite track marked "smooth" still
        // steps.
        if (isStepProperty(t.property)) t.interpolation = Interpolation::Step;
        if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
            r.error(at + "/keys", "expected a list of [time, value] keys");
            return false;
        }
        const json& keys = j["keys"];
        // Below zero, so that a first key at time 0 passes. Equal times are accepted and make a
        // jump: with keys at 0, 1, 1 and 2, the second key at 1 is the one read at time 1.
        float last = -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string ka = at + "/keys/" + std::to_string(i);
            const json& kj = keys[i];
            if (!kj.is_array() || kj.size() != 2 || !isFloat(kj[0])) {
                r.error(ka, "expected [time, value], got " + kj.dump());
                continue;
            }
            Keyframe k;
            k.time = kj[0].get<float>();
            if (!(k.time >= 0) || k.time < last) {
                r.error(ka + "/0", "key times must start at 0 or later and not go back");
                continue;
            }
            // Moves on even if the value is refused below, so later keys are still held to this
            // time.
            last = k.time;
            if (value(t.property, kj[1], ka + "/1", k, t.hasZ)) t.keys.push_back(std::move(k));
        }
        return r.errorCount() == mark;
    }

    bool event(const json& j, const std::string& at, AnimEvent& e) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected an event object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"time", "method", "component", "arg"}, "an event");
        if (!j.contains("time") || !j.contains("method")) r.error(at, "an event needs \"time\" and \"method\"");
        r.number(j, "time", at, e.time);
        if (e.time < 0) r.error(at + "/time", "must be 0 or later");
        r.string(j, "method", at, e.method);
        r.string(j, "component", at, e.component);
        // The argument is kept in several forms beside its kind, so a method may take another
        // simple type than the file wrote: true gives i = 1 and f = 1, while 3 gives f = 3 and b =
        // true. A string fills s alone.
        if (j.contains("arg")) {
            const json& a = j["arg"];
            if (a.is_boolean()) {
                e.arg.kind = ArgKind::Bool;
                e.arg.b = a.get<bool>();
                e.arg.i = e.arg.b ? 1 : 0;
                e.arg.f = static_cast<float>(e.arg.i);
            } else if (a.is_number_integer()) {
                e.arg.kind = ArgKind::Int;
                if (!wholeNumber(a, e.arg.i)) r.error(at + "/arg", "expected a whole number that fits 32 bits, got " + a.dump());
                e.arg.f = static_cast<float>(e.arg.i);
                e.arg.b = e.arg.i != 0;
            } else if (a.is_number()) {
                // 2.7 gives f = 2.7, i = 2 and b = true; 0.5 gives i = 0 but still b = true,
                // because b is taken from the float.
                e.arg.kind = ArgKind::Float;
                if (!isFloat(a)) r.error(at + "/arg", "the number " + a.dump() + " is out of range");
                else e.arg.f = a.get<float>();
                // The whole part, for a method that takes a whole number; held to the int range.
                e.arg.i = static_cast<int>(std::clamp(static_cast<double>(e.arg.f), -2147483648.0, 2147483647.0));
                e.arg.b = e.arg.f != 0;
            } else if (a.is_string()) {
                e.arg.kind = ArgKind::String;
                e.arg.s = a.get<std::string>();
            } else {
                r.error(at + "/arg", "expected a number, true/false or a string, got " + std::string(a.type_name()));
            }
        }
        return r.errorCount() == mark;
    }

    // Fills c as far as the data allows. The caller must drop it when the result is false, as
    // loadText does.
    bool clip(const json& j, const std::string& at, AnimationClip& c) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a clip object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"length", "loop", "destroyAtEnd", "tracks", "events"}, "a clip");
        r.number(j, "length", at, c.length);
        if (!(c.length > 0)) r.error(at + "/length", "must be above 0 seconds");
        r.boolean(j, "loop", at, c.loop);
        r.boolean(j, "destroyAtEnd", at, c.destroyAtEnd);
        // advance leaves early for a looping clip, so the step that destroys the object would not
        // be reached.
        if (c.loop && c.destroyAtEnd) r.error(at + "/destroyAtEnd", "a looping clip never ends");
        if (j.contains("tracks")) {
            if (!j["tracks"].is_array()) r.error(at + "/tracks", "expected a list of tracks");
            else
                for (size_t i = 0; i < j["tracks"].size(); ++i) {
                    AnimTrack t;
                    if (track(j["tracks"][i], at + "/tracks/" + std::to_string(i), t)) c.tracks.push_back(std::move(t));
                }
        }
        if (j.contains("events")) {
            if (!j["events"].is_array()) r.error(at + "/events", "expected a list of events");
            else
                for (size_t i = 0; i < j["events"].size(); ++i) {
                    AnimEvent e;
                    if (event(j["events"][i], at + "/events/" + std::to_string(i), e)) c.events.push_back(std::move(e));
                }
            // Stable, so events with the same time fire in the order the file lists them.
            std::stable_sort(c.events.begin(), c.events.end(),
                             [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
        }
        return r.errorCount() == mark;
    }

    // Checks the structure of a controller. State and parameter names inside transitions stay text
    // here; compile turns them into indices once the controller is complete.
    bool controller(const json& j, const std::string& at, AnimatorController& c) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a controller object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"parameters", "states", "transitions"}, "a controller");
        if (const json* ps = r.section(j, "parameters", at, false)) {
            for (auto it = ps->begin(); it != ps->end(); ++it) {
                std::string pa = at + "/parameters/" + DataReader::key(it.key());
                AnimParameter p;
                p.name = it.key();
                std::string type;
                const json& v = it.value();
                // Short form is the type alone, as in "Jump": "trigger"; the object form adds a
                // default value.
                if (v.is_string()) {
                    type = v.get<std::string>();
                } else if (v.is_object()) {
                    r.onlyKeys(v, pa, {"type", "default"}, "a parameter");
                    r.string(v, "type", pa, type);
                    // Defaults are floats whatever the type: true is stored as 1, false as 0.
                    if (v.contains("default")) {
                        const json& d = v["default"];
                        if (d.is_boolean()) p.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                        else if (isFloat(d)) p.defaultValue = d.get<float>();
                        else r.error(pa + "/default", "expected a number or true/false");
                    }
                } else {
                    r.error(pa, "expected \"bool\", \"trigger\", \"float\", \"int\" or {\"type\", \"default\"}");
                    continue;
                }
                if (type == "bool") p.kind = ParamKind::Bool;
                else if (type == "trigger") p.kind = ParamKind::Trigger;
                else if (type == "float") p.kind = ParamKind::Float;
                else if (type == "int") p.kind = ParamKind::Int;
                else {
                    r.error(pa, "unknown parameter type '" + type + "' (bool, trigger, float, int)");
                    continue;
                }
                // The position in this list is the parameter's index, shared by the conditions and
                // by the animator's own values.
                c.parameters.push_back(std::move(p));
            }
        }
        // Order matters here, because an animator starts by entering index 0.
        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
            r.error(at + "/states", "expected a list of at least one state (the first is the entry state)");
        } else {
            const json& states = j["states"];
            for (size_t i = 0; i < states.size(); ++i) {
                std::string sa = at + "/states/" + std::to_string(i);
                const json& sj = states[i];
                if (!sj.is_object() || !sj.contains("name")) {
                    r.error(sa, "expected {\"name\", \"clip\", \"speed\"}");
                    continue;
                }
                r.onlyKeys(sj, sa, {"name", "clip", "speed"}, "a state");
                AnimState s;
                r.string(sj, "name", sa, s.name);
                r.string(sj, "clip", sa, s.clip);
                r.number(sj, "speed", sa, s.speed);
                // "any" is reserved: as the source of a transition it means that the current state
                // does not matter.
                if (s.name.empty() || s.name == "any") r.error(sa + "/name", "a state needs a name other than \"any\"");
                // Asked before the push, so it sees the earlier states alone. A second state of
                // the same name could not be reached, since lookups by name return the first.
                if (c.stateIndex(s.name) >= 0) r.error(sa + "/name", "a second state named '" + s.name + "'");
                // Added even after an error, so later duplicates of its name are still noticed;
                // the risen error count rejects the controller in the end.
                c.states.push_back(std::move(s));
            }
        }
        if (j.contains("transitions")) {
            const json& ts = j["transitions"];
            if (!ts.is_array()) r.error(at + "/transitions", "expected a list of transitions");
            else
                for (size_t i = 0; i < ts.size(); ++i) {
                    std::string ta = at + "/transitions/" + std::to_string(i);
                    const json& tj = ts[i];
                    if (!tj.is_object()) {
                        r.error(ta, "expected a transition object");
                        continue;
                    }
                    r.onlyKeys(tj, ta, {"from", "to", "when", "exitTime", "canTransitionToSelf"}, "a transition");
                    AnimTransition t;
                    if (!tj.contains("from") || !tj.contains("to")) r.error(ta, "a transition needs \"from\" and \"to\"");
                    r.string(tj, "from", ta, t.from);
                    r.string(tj, "to", ta, t.to);
                    r.boolean(tj, "canTransitionToSelf", ta, t.canTransitionToSelf);
                    // The presence of the key switches the time condition on, so an exitTime of 0
                    // differs from leaving it out for a transition without conditions.
                    if (tj.contains("exitTime")) {
                        t.hasExitTime = true;
                        r.number(tj, "exitTime", ta, t.exitTime);
                        if (t.exitTime < 0) r.error(ta + "/exitTime", "must be 0 or later");
                    }
                    if (tj.contains("when")) {
                        const json& w = tj["when"];
                        if (!w.is_array()) r.error(ta + "/when", "expected a list of conditions");
                        else
                            for (size_t k = 0; k < w.size(); ++k) {
                                AnimCondition cond;
                                std::string why;
                                std::string ca = ta + "/when/" + std::to_string(k);
                                if (!w[k].is_string()) r.error(ca, "expected a condition string");
                                else if (!parseCondition(w[k].get<std::string>(), cond, why)) r.error(ca, why);
                                else t.conditions.push_back(std::move(cond));
                            }
                    }
                    // Without conditions it would fire at once, every frame: wait for the end.
                    if (t.conditions.empty() && !t.hasExitTime) t.hasExitTime = true;
                    c.transitions.push_back(std::move(t));
                }
        }
        return r.errorCount() == mark;
    }
};

// Resolves state and parameter names into indices; errors for the ones that do not exist.
void compile(AnimatorController& c, std::vector<std::string>* problems) {
    // Without a list the names are resolved silently. addController works that way, and validate
    // passes a list to get the messages.
    auto problem = [&](const std::string& at, const std::string& m) {
        if (problems) problems->push_back(at + ": " + m);
    };
    for (size_t i = 0; i < c.transitions.size(); ++i) {
        AnimTransition& t = c.transitions[i];
        std::string at = "/controllers/" + DataReader::key(c.name) + "/transitions/" + std::to_string(i);
        // -1 stands for "any" and also for a name that was not found, so evaluateTransitions
        // checks the text as well.
        t.fromIndex = t.from == "any" ? -1 : c.stateIndex(t.from);
        t.toIndex = c.stateIndex(t.to);
        if (t.from != "any" && t.fromIndex < 0) problem(at + "/from", "no state '" + t.from + "'");
        if (t.toIndex < 0) problem(at + "/to", "no state '" + t.to + "'");
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            AnimCondition& cond = t.conditions[k];
            // An unknown parameter stays at -1, which transitionReady treats as a condition that
            // does not hold.
            cond.parameterIndex = c.parameterIndex(cond.parameter);
            std::string ca = at + "/when/" + std::to_string(k);
            if (cond.parameterIndex < 0) {
                problem(ca, "no parameter '" + cond.parameter + "'");
                continue;
            }
            // The form of the test has to suit the parameter: "Jump > 0" on a trigger is reported,
            // and so is plain "Speed" on a float.
            bool boolTest = cond.op == AnimCondition::Op::IsTrue || cond.op == AnimCondition::Op::IsFalse;
            if (boolTest != isBoolLike(c.parameters[static_cast<size_t>(cond.parameterIndex)].kind))
                problem(ca, boolTest ? "'" + cond.parameter + "' is a number: compare it (> < == !=)"
                                     : "'" + cond.parameter + "' is a bool or trigger: test it by name");
        }
    }
}

}  // namespace

// Linear search in list order; -1 when the name is absent.
int AnimatorController::stateIndex(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// The result also indexes Animator::params_, which is filled in the same order.
int AnimatorController::parameterIndex(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// ---- the library ----------------------------------------------------------------------------

AnimationLibrary& AnimationLibrary::shared() {
    // Built on the first call. Each AnimationSystem sets it as the fallback of its own library.
    static AnimationLibrary lib;
    return lib;
}

bool loadAnimationLibrary(const std::string& dir, std::vector<std::string>& errors) {
    return AnimationLibrary::shared().loadDirectory(dir, errors);
}

void AnimationLibrary::addClip(AnimationClip clip) {
    // Copied first: the right side of the assignment below runs before the left, so the clip's own
    // name would be moved away by then.
    std::string name = clip.name;
    // A clip built in code has not passed through ClipReader, and the binary search in sampling
    // needs keys sorted by time. Keys with equal times keep their order.
    for (auto& t : clip.tracks)
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    std::stable_sort(clip.events.begin(), clip.events.end(), [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    // Playback divides by the length and takes remainders by it. Zero, negative and NaN lengths
    // all fail this test and become a thousandth of a second.
    if (!(clip.length > 0)) clip.length = 1e-3f;
    // Replaces a clip of the same name. Animators already playing the old one hold a shared
    // pointer and keep it until they resolve their clip again.
    clips_[name] = std::make_shared<const AnimationClip>(std::move(clip));
}

void AnimationLibrary::addController(AnimatorController controller) {
    std::string name = controller.name;
    // Names that lead nowhere stay at -1 without a message; validate reports them later.
    compile(controller, nullptr);
    // The rule of the file reader, repeated for controllers built in code: a transition with no
    // conditions and no exit time would otherwise fire at once.
    for (auto& t : controller.transitions)
        if (t.conditions.empty() && !t.hasExitTime) t.hasExitTime = true;
    controllers_[name] = std::make_shared<const AnimatorController>(std::move(controller));
}

void AnimationLibrary::addOverrideSet(OverrideSet set) {
    std::string name = set.name;
    overrides_[name] = std::make_shared<const OverrideSet>(std::move(set));
}

// Own entries come first, so a library can hide a clip of its fallback by using the same name.
// Null when the chain of fallbacks has none.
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
// Merges the own names into those of the fallback. The sort has to come before unique, which drops
// equal neighbours, so a name present in both is listed once.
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

// The fallback stays attached, so its entries can still be found afterwards.
void AnimationLibrary::clear() {
    clips_.clear();
    controllers_.clear();
    overrides_.clear();
    origins_.clear();
}

// Loads the files first and checks names over the whole library after that. A bad reference in
// something added earlier therefore makes this return false too.
bool AnimationLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    std::size_t before = errors.size();
    loadJsonFolder(dir, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
    validate(errors);  // names may point into other files
    return errors.size() == before;
}

// Leaves out validate, so names without a match are not reported here; call it once the related
// files are loaded.
bool AnimationLibrary::loadFile(const std::string& file, std::vector<std::string>& errors) {
    return loadJsonFile(file, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

// Items are accepted one by one: a faulty one is left out while its neighbours are added, and the
// result is still false. A refused item leaves an earlier one of the same name in place.
bool AnimationLibrary::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    DataReader r(fileName, errors);
    std::size_t before = r.errorCount();
    json doc;
    std::string why;
    if (!parseJson(text, doc, why)) {
        errors.push_back(fileName + ": not valid JSON: " + why);
        return false;
    }
    if (!doc.is_object()) {
        r.error("", "expected an object with \"clips\", \"controllers\" and/or \"overrides\"");
        return false;
    }
    r.onlyKeys(doc, "", {"clips", "controllers", "overrides"}, "an animation file");
    ClipReader cr{r};
    if (const json* clips = r.section(doc, "clips", "", false))
        for (auto it = clips->begin(); it != clips->end(); ++it) {
            AnimationClip c;
            c.name = it.key();
            if (cr.clip(it.value(), "/clips/" + DataReader::key(it.key()), c)) {
                // Noted before c is moved from. The prefix keeps a clip and a controller of the
                // same name apart in the one map.
                origins_["clip:" + c.name] = fileName;
                addClip(std::move(c));
            }
        }
    if (const json* ctrls = r.section(doc, "controllers", "", false))
        for (auto it = ctrls->begin(); it != ctrls->end(); ++it) {
            AnimatorController c;
            c.name = it.key();
            if (cr.controller(it.value(), "/controllers/" + DataReader::key(it.key()), c)) {
                origins_["controller:" + c.name] = fileName;
                addController(std::move(c));
            }
        }
    if (const json* ovs = r.section(doc, "overrides", "", false))
        for (auto it = ovs->begin(); it != ovs->end(); ++it) {
            std::string at = "/overrides/" + DataReader::key(it.key());
            const json& o = it.value();
            // A mark for each set, since the reader's count also holds the errors of earlier
            // items.
            std::size_t mark = r.errorCount();
            OverrideSet s;
            s.name = it.key();
            if (!o.is_object()) {
                r.error(at, "expected {\"controller\", \"clips\"}");
                continue;
            }
            r.onlyKeys(o, at, {"controller", "clips"}, "an override set");
            r.string(o, "controller", at, s.controller);
            if (const json* cl = r.section(o, "clips", at, true))
                for (auto c = cl->begin(); c != cl->end(); ++c) {
                    // The key is the clip to replace and the value its replacement: "run":
                    // "run_gold" plays run_gold in states that ask for run.
                    if (c.value().is_string()) s.clips[c.key()] = c.value().get<std::string>();
                    else r.error(at + "/clips/" + DataReader::key(c.key()), "expected the name of the clip that replaces it");
                }
            if (r.errorCount() == mark) {
                origins_["override:" + s.name] = fileName;
                addOverrideSet(std::move(s));
            }
        }
    return r.errorCount() == before;
}

// Reports names that lead nowhere and changes nothing, so it can be repeated after further loads.
bool AnimationLibrary::validate(std::vector<std::string>& errors) const {
    std::size_t before = errors.size();
    auto origin = [&](const std::string& k) {
        // Items added directly, without a file, have no entry here.
        auto it = origins_.find(k);
        return it == origins_.end() ? std::string("(code)") : it->second;
    };
    for (const auto& [name, c] : controllers_) {
        std::string file = origin("controller:" + name);
        std::vector<std::string> problems;
        // The stored controller is const and was compiled without a list, so a copy is compiled
        // again just to collect the messages.
        AnimatorController copy = *c;
        compile(copy, &problems);
        for (const auto& p : problems) errors.push_back(file + ": " + p);
        for (size_t i = 0; i < c->states.size(); ++i) {
            // A state may have no clip; it then acts as a pause or a junction between transitions.
            const std::string& clip = c->states[i].clip;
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
        // Both names are looked up through the fallback, so a set may mix the library's own clips
        // with shared ones.
        for (const auto& [from, to] : s->clips) {
            if (!clipPtr(from)) errors.push_back(file + ": " + at + "/clips/" + DataReader::key(from) + ": no clip '" + from + "' to replace");
            if (!clipPtr(to)) errors.push_back(file + ": " + at + "/clips/" + DataReader::key(from) + ": no clip '" + to + "'");
        }
    }
    return errors.size() == before;
}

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
