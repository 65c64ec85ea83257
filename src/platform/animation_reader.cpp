// Animation files (content/animations/*.json) into clips, controllers and override sets:
// every problem is one error "file: /json/path: message" and leaves its entry out.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/animation_library.h"
#include "platform/data_reader.h"

namespace engine {

// Turns the text of one animation file into clips, controllers and override sets and adds the good
// ones to the library. loadText parses the JSON and walks its three sections; ClipReader fills one
// entry at a time, descending from clip to track to key, and reports through a shared DataReader.
// Each level compares the error count with the count on entry, so an error deep inside makes every
// enclosing level fail and the whole entry is left out, while its neighbours still load. Whether
// names refer to existing states, parameters or clips is not decided here but in
// AnimationLibrary::validate.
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

// These values have nothing in between to blend, so track forces step interpolation on them.
bool isStepProperty(AnimProperty p) {
    return p == AnimProperty::Sprite || p == AnimProperty::RendererEnabled || p == AnimProperty::Active;
}

bool propertyByName(const std::string& n, AnimProperty& out) {
    // Relies on the enum running from 0 without gaps and on Active being its last member; a
    // property added after Active would not be found until this bound moves.
    for (int i = 0; i <= static_cast<int>(AnimProperty::Active); ++i) {
        auto p = static_cast<AnimProperty>(i);
        if (n == animPropertyName(p)) {
            out = p;
            return true;
        }
    }
    return false;
}


// "Name", "!Name", "Name > 0.5", "Name < 1", "Name == 2", "Name != 2".
bool parseCondition(const std::string& text, AnimCondition& c, std::string& why) {
    // Strips spaces and tabs at both ends: " ab " has a = 1 and b = 2, so substr(1, 2) gives "ab".
    // Text with nothing else in it gives an empty string.
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    std::string s = trim(text);
    static const std::pair<const char*, AnimCondition::Op> ops[] = {{"==", AnimCondition::Op::Equals},
                                                                     {"!=", AnimCondition::Op::NotEqual},
                                                                     {">", AnimCondition::Op::Greater},
                                                                     {"<", AnimCondition::Op::Less}};
    // Symbols are tried in table order, not by position in the text. ">=" is not supported: "Speed
    // >= 2" matches ">" and leaves "= 2", which fails as a number.
    for (const auto& [sym, op] : ops) {
        size_t at = s.find(sym);
        if (at == std::string::npos) continue;
        c.parameter = trim(s.substr(0, at));
        std::string num = trim(s.substr(at + std::string(sym).size()));
        char* end = nullptr;
        c.threshold = std::strtof(num.c_str(), &end);
        // An empty string needs its own test, as strtof then stops at the terminator as if all was
        // read. The check on *end refuses trailing text such as "2x", and isfinite refuses "inf",
        // "nan" and numbers too large for a float, such as 1e99.
        if (num.empty() || !end || *end != '\0' || !std::isfinite(c.threshold)) {
            why = "expected a number after '" + std::string(sym) + "'";
            return false;
        }
        c.op = op;
        // On failure c may be half filled in; the caller drops it and keeps only `why`.
        if (c.parameter.empty()) {
            why = "no parameter before '" + std::string(sym) + "'";
            return false;
        }
        return true;
    }
    c.op = AnimCondition::Op::IsTrue;
    // No comparison was found, so this is a test by name. Trimming again after the mark makes "!
    // Jump" the same as "!Jump".
    if (!s.empty() && s[0] == '!') {
        c.op = AnimCondition::Op::IsFalse;
        s = trim(s.substr(1));
    }
    // Refuses what is left of malformed tests: a lone "!", "!!Jump", "Speed = 2" or two words. A
    // name with a space can therefore be used in a comparison but not in a test by name.
    if (s.empty() || s.find_first_of(" \t=<>!") != std::string::npos) {
        why = "expected \"Name\", \"!Name\" or \"Name > number\"";
        return false;
    }
    c.parameter = s;
    return true;
}

// Each method fills a caller's object and returns true only if it added no error. On false the
// object may be partly filled and must be dropped.
struct ClipReader {
    DataReader& r;

    // A key's value for the property into k (false with an error when it does not fit).
    bool value(AnimProperty p, const json& v, const std::string& at, Keyframe& k, bool& hasZ) {
        // Cases that `break` reach the shared "expected ..." error at the end; those that return
        // false directly do not, so the shared message is not added for them.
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
                // A z that is left out must change nothing: 1 for a scale, 0 for a position.
                float def = p == AnimProperty::Scale ? 1.0f : 0.0f;
                // One number scales x and y alike and leaves z at 1: 2 becomes (2, 2, 1). hasZ
                // stays as it was, since the file gave no z.
                if (p == AnimProperty::Scale && isFloat(v)) {
                    k.v[0] = k.v[1] = v.get<float>();
                    k.v[2] = 1;
                    return true;
                }
                if (!v.is_array() || v.size() < 2 || v.size() > 3) break;
                // Reports the exact component, so [1, "a"] gives an error at ".../1/1" for the
                // key's value rather than at the whole value.
                for (size_t i = 0; i < v.size(); ++i)
                    if (!isFloat(v[i])) {
                        r.error(at + "/" + std::to_string(i), "expected a number, got " + v[i].dump());
                        return false;
                    }
                k.v[0] = v[0].get<float>();
                k.v[1] = v[1].get<float>();
                k.v[2] = v.size() == 3 ? v[2].get<float>() : def;
                // The flag belongs to the track, not the key: one key with three numbers sets it
                // for all. Position keys [1, 2] and [1, 2, 5] give z values of 0 and 5 with hasZ
                // true.
                if (v.size() == 3) hasZ = true;
                return true;
            }
            case AnimProperty::Sprite:
                if (!v.is_string() && !v.is_null()) break;
                // null is accepted and stored as an empty sprite name.
                k.sprite = v.is_string() ? v.get<std::string>() : std::string();
                return true;
            case AnimProperty::RendererEnabled:
            case AnimProperty::Active:
                if (!v.is_boolean()) break;
                k.v[0] = v.get<bool>() ? 1.0f : 0.0f;
                return true;
        }
        // Indexed by the enum value, so its order and length must match AnimProperty.
        static const char* expected[] = {"a colour", "a number (0..1)", "a number or [x, y(, z)]", "[x, y(, z)]",
                                         "a number of degrees", "a sprite name", "true or false", "true or false"};
        r.error(at, std::string("expected ") + expected[static_cast<int>(p)] + " for " + animPropertyName(p) +
                        ", got " + v.dump());
        return false;
    }

    bool track(const json& j, const std::string& at, AnimTrack& t) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a track object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"path", "property", "interpolation", "keys"}, "a track");
        r.string(j, "path", at, t.path);
        std::string prop, interp = "linear";
        // An error here does not end the read, so one pass can report more problems. Without a
        // valid property t.property keeps its default, Color, and the keys are then checked as
        // colours.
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
        // Must come after the interpolation is read, so that "linear" or "smooth" in the file
        // cannot override it.
        if (isStepProperty(t.property)) t.interpolation = Interpolation::Step;
        // contains is tested first because the const operator[] of nlohmann::json requires the key
        // to exist. An empty list is refused too, so a track that passes has at least one key.
        if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
            r.error(at + "/keys", "expected a list of [time, value] keys");
            return false;
        }
        const json& keys = j["keys"];
        // Below any permitted time, so the first key is compared with nothing real and may sit at
        // 0.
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
            // Equal times pass, which allows a jump at one moment. Only accepted times move
            // `last`: with 0, 2, 1, 1.5 both 1 and 1.5 are refused, since each is compared with 2.
            if (!(k.time >= 0) || k.time < last) {
                r.error(ka + "/0", "key times must start at 0 or later and not go back");
                continue;
            }
            // Set before the value is read, so a key with a good time but a bad value still counts
            // for the order of the keys after it.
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
        // The argument is optional; without it e.arg keeps its defaults. Boolean and number
        // arguments fill b, i and f together, so whichever form is read agrees with the file: true
        // gives i = 1 and f = 1.
        if (j.contains("arg")) {
            const json& a = j["arg"];
            if (a.is_boolean()) {
                e.arg.kind = ArgKind::Bool;
                e.arg.b = a.get<bool>();
                e.arg.i = e.arg.b ? 1 : 0;
                e.arg.f = static_cast<float>(e.arg.i);
            } else if (a.is_number_integer()) {
                e.arg.kind = ArgKind::Int;
                // A number that does not fit is an error, so the event is dropped and the values
                // derived below are not used.
                if (!wholeNumber(a, e.arg.i)) r.error(at + "/arg", "expected a whole number that fits 32 bits, got " + a.dump());
                e.arg.f = static_cast<float>(e.arg.i);
                e.arg.b = e.arg.i != 0;
            } else if (a.is_number()) {
                // The clamp is done in double because 2147483647 has no exact float, and casting a
                // value outside the int range is undefined. 2.7 gives i = 2, and 1e20 gives
                // 2147483647. b follows f and not i, so 0.5 has i = 0 but b true.
                e.arg.kind = ArgKind::Float;
                if (!isFloat(a)) r.error(at + "/arg", "the number " + a.dump() + " is out of range");
                else e.arg.f = a.get<float>();
                // The whole part, for a method that takes a whole number; held to the int range.
                e.arg.i = static_cast<int>(std::clamp(static_cast<double>(e.arg.f), -2147483648.0, 2147483647.0));
                e.arg.b = e.arg.f != 0;
            } else if (a.is_string()) {
                // Only the text is set; a string is not converted to a number or flag.
                e.arg.kind = ArgKind::String;
                e.arg.s = a.get<std::string>();
            } else {
                r.error(at + "/arg", "expected a number, true/false or a string, got " + std::string(a.type_name()));
            }
        }
        return r.errorCount() == mark;
    }

    bool clip(const json& j, const std::string& at, AnimationClip& c) {
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a clip object, got " + std::string(j.type_name()));
            return false;
        }
        r.onlyKeys(j, at, {"length", "loop", "destroyAtEnd", "tracks", "events"}, "a clip");
        r.number(j, "length", at, c.length);
        // Refuses a bad length from a file with an error; addClip instead raises it to a small
        // value for clips made in code.
        if (!(c.length > 0)) r.error(at + "/length", "must be above 0 seconds");
        r.boolean(j, "loop", at, c.loop);
        r.boolean(j, "destroyAtEnd", at, c.destroyAtEnd);
        if (c.loop && c.destroyAtEnd) r.error(at + "/destroyAtEnd", "a looping clip never ends");
        if (j.contains("tracks")) {
            if (!j["tracks"].is_array()) r.error(at + "/tracks", "expected a list of tracks");
            else
                for (size_t i = 0; i < j["tracks"].size(); ++i) {
                    AnimTrack t;
                    // A failed track is skipped but reading goes on, so errors in later tracks and
                    // events show up in the same pass. The clip fails anyway, as the count has
                    // grown.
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
            // Events may be listed in any order, unlike keys, whose times must not go back. Events
            // with equal times stay in file order.
            std::stable_sort(c.events.begin(), c.events.end(),
                             [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
        }
        return r.errorCount() == mark;
    }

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
                // A parameter is either just its type, "Speed": "float", or an object that can
                // also give a start value, {"type": "float", "default": 0.5}.
                if (v.is_string()) {
                    type = v.get<std::string>();
                } else if (v.is_object()) {
                    r.onlyKeys(v, pa, {"type", "default"}, "a parameter");
                    r.string(v, "type", pa, type);
                    if (v.contains("default")) {
                        const json& d = v["default"];
                        // true and false are stored as 1 and 0, because one float holds the
                        // default of every parameter kind.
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
                    // Also reached when the object form has no type, since `type` is then still
                    // empty.
                    r.error(pa, "unknown parameter type '" + type + "' (bool, trigger, float, int)");
                    continue;
                }
                c.parameters.push_back(std::move(p));
            }
        }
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
                // "any" is reserved: compile reads it in a transition's `from` as every state, so
                // a state of that name could not be told apart.
                if (s.name.empty() || s.name == "any") r.error(sa + "/name", "a state needs a name other than \"any\"");
                // Looked up before the push, or the state would find itself. Duplicates are
                // refused because stateIndex returns the first match and transitions could not
                // reach the second.
                if (c.stateIndex(s.name) >= 0) r.error(sa + "/name", "a second state named '" + s.name + "'");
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
                    // Only the presence of the two names is checked here. addController turns them
                    // into indices and validate reports the ones that name no state.
                    if (!tj.contains("from") || !tj.contains("to")) r.error(ta, "a transition needs \"from\" and \"to\"");
                    r.string(tj, "from", ta, t.from);
                    r.string(tj, "to", ta, t.to);
                    r.boolean(tj, "canTransitionToSelf", ta, t.canTransitionToSelf);
                    if (tj.contains("exitTime")) {
                        // The presence of the key switches the exit time on, so an explicit 0 is
                        // different from leaving it out.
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
        // Nothing was reported since the mark, so the parameters, states and transitions are
        // complete and the caller may add the controller.
        return r.errorCount() == mark;
    }
};

}  // namespace

// Entries are added as they pass, so a false result does not mean nothing was loaded: the good
// entries of the file are in the library. References between entries are not checked, so the order
// of sections and files does not matter for them.
bool AnimationLibrary::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    DataReader r(fileName, errors);
    std::size_t before = r.errorCount();
    json doc;
    std::string why;
    // Text that does not parse ends the load at once, with nothing added from this file.
    if (!parseJson(text, doc, why)) {
        errors.push_back(fileName + ": not valid JSON: " + why);
        return false;
    }
    if (!doc.is_object()) {
        r.error("", "expected an object with \"clips\", \"controllers\" and/or \"overrides\"");
        return false;
    }
    // An unknown top-level key is an error and makes the result false, but the known sections are
    // still read.
    r.onlyKeys(doc, "", {"clips", "controllers", "overrides"}, "an animation file");
    ClipReader cr{r};
    if (const json* clips = r.section(doc, "clips", "", false))
        for (auto it = clips->begin(); it != clips->end(); ++it) {
            AnimationClip c;
            // The JSON key is the entry's name; it has to be set before addClip, which stores the
            // clip under it.
            c.name = it.key();
            if (cr.clip(it.value(), "/clips/" + DataReader::key(it.key()), c)) {
                // Written before the move below empties c.name. The "clip:" prefix keeps a clip
                // and a controller of one name apart. A later file with the same name replaces
                // both the entry and its origin.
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
            // Marks the count for this one set, so errors from earlier entries do not cause a good
            // set to be dropped.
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
                    // The key is the clip to be replaced and the value its replacement: {"Walk":
                    // "SkinWalk"} puts SkinWalk in place of Walk.
                    if (c.value().is_string()) s.clips[c.key()] = c.value().get<std::string>();
                    else r.error(at + "/clips/" + DataReader::key(c.key()), "expected the name of the clip that replaces it");
                }
            // One bad pair drops the whole set, so a skin is not stored with part of its swaps
            // missing.
            if (r.errorCount() == mark) {
                origins_["override:" + s.name] = fileName;
                addOverrideSet(std::move(s));
            }
        }
    return r.errorCount() == before;
}

}  // namespace engine
