/*
 * Loads named effects profiles from JSON and decides which one a world uses. ProfileLibrary turns
 * text into EffectsProfile values keyed by name. Each PostProcessVolume refers to a profile by
 * name and registers itself with the world's EffectsSystem while enabled.
 * EffectsSystem::profileInForce() then picks the winning volume and has it look up its profile, so
 * both the choice and the lookup are made afresh on each call.
 */
#include "platform/effects.h"

#include <algorithm>

#include "platform/data_reader.h"
#include "platform/log.h"

namespace engine {

// ---- profiles -------------------------------------------------------------------------------

ProfileLibrary& ProfileLibrary::shared() {
    static ProfileLibrary lib;
    return lib;
}

// Gives a pointer to the stored profile itself, so edits through it change what later lookups see.
// Null when the name is unknown.
EffectsProfile* ProfileLibrary::find(const std::string& name) {
    auto it = profiles_.find(name);
    return it == profiles_.end() ? nullptr : &it->second;
}

const EffectsProfile* ProfileLibrary::find(const std::string& name) const {
    auto it = profiles_.find(name);
    return it == profiles_.end() ? nullptr : &it->second;
}

// A profile with a name already present replaces the earlier one whole; fields are not merged, so
// the last one loaded wins.
void ProfileLibrary::add(EffectsProfile profile) {
    std::string name = profile.name;
    profiles_[name] = std::move(profile);
}

std::vector<std::string> ProfileLibrary::names() const { return keysOf(profiles_); }

bool ProfileLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    return loadJsonFolder(dir, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

bool ProfileLibrary::loadFile(const std::string& file, std::vector<std::string>& errors) {
    return loadJsonFile(file, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

// Adds the profiles that read without errors and reports the others, so one bad profile does not
// keep its neighbours out. The result is true only if the whole text raised no error, which means
// a false return may still have added some profiles.
bool ProfileLibrary::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    DataReader r(fileName, errors);
    std::size_t before = r.errorCount();
    json doc;
    if (!r.parse(text, "profiles", doc)) return false;
    r.onlyKeys(doc, "", {"profiles"}, "a theme file");
    const json* list = r.section(doc, "profiles", "", true);
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        const std::string at = "/profiles/" + DataReader::key(it.key());
        const json& p = it.value();
        // Error count at the start of this profile, compared again at the end. `before` does the
        // same for the whole text.
        std::size_t mark = r.errorCount();
        if (!p.is_object()) {
            r.error(at, "expected an object of effects, got " + std::string(p.type_name()));
            continue;
        }
        r.onlyKeys(p, at, {"colorGrading", "vignette", "grain", "chromaticAberration"}, "an effects profile");
        EffectsProfile e;
        e.name = it.key();
        // A section that is written is meant to be on, unless it says "enabled": false.
        std::string a;
        // Opens one effect's section and returns null if there is none, leaving that effect at its
        // defaults. It also sets `a` to the section's path, which the field reads after each call
        // use to place their errors, so those reads must follow their own effect() call. `enabled`
        // is set to true before the key is read, so a vignette with just an intensity is on.
        auto effect = [&](const char* key, std::initializer_list<const char*> fields, const char* what,
                          bool& enabled) -> const json* {
            const json* g = r.section(p, key, at, false);
            if (!g) return nullptr;
            a = at + "/" + key;
            r.onlyKeys(*g, a, fields, what);
            enabled = true;
            r.boolean(*g, "enabled", a, enabled);
            return g;
        };
        auto& c = e.colorGrading;
        if (const json* g = effect("colorGrading",
                                   {"enabled", "postExposure", "contrast", "saturation", "hueShift", "colorFilter"},
                                   "colour grading", c.enabled)) {
            r.number(*g, "postExposure", a, c.postExposure);
            r.number(*g, "contrast", a, c.contrast);
            r.number(*g, "saturation", a, c.saturation);
            r.number(*g, "hueShift", a, c.hueShift);
            r.color(*g, "colorFilter", a, c.colorFilter);
        }
        auto& v = e.vignette;
        if (const json* g = effect("vignette", {"enabled", "intensity", "smoothness", "color"}, "a vignette", v.enabled)) {
            r.number(*g, "intensity", a, v.intensity);
            r.number(*g, "smoothness", a, v.smoothness);
            r.color(*g, "color", a, v.color);
        }
        if (const json* g = effect("grain", {"enabled", "intensity", "size"}, "grain", e.grain.enabled)) {
            r.number(*g, "intensity", a, e.grain.intensity);
            r.number(*g, "size", a, e.grain.size);
        }
        if (const json* g = effect("chromaticAberration", {"enabled", "intensity"}, "chromatic aberration",
                                   e.chromaticAberration.enabled))
            r.number(*g, "intensity", a, e.chromaticAberration.intensity);
        // Errors from earlier profiles do not count against this one: if `mark` was 2 and the
        // count is still 2, the profile is added. A single error in any of its sections leaves it
        // out entirely.
        if (r.errorCount() == mark) add(std::move(e));
    }
    return r.errorCount() == before;
}

bool loadProfiles(const std::string& dir, std::vector<std::string>& errors) {
    return ProfileLibrary::shared().loadDirectory(dir, errors);
}

// Null clears the name, which activeProfile() treats as having no profile. A string is stored and
// also passed on as a required "profile" resource. Any other type is reported and leaves the value
// as it was.
void Codec<ProfileRef>::read(const json& j, ProfileRef& v, LoadContext& ctx, const std::string& path) {
    if (j.is_null()) {
        v.name.clear();
    } else if (j.is_string()) {
        v.name = j.get<std::string>();
        ctx.requireResource("profile", v.name, path);
    } else {
        ctx.error(path, "expected an effects profile name, got " + std::string(j.type_name()));
    }
}

// ---- the volume ---------------------------------------------------------------------------

void PostProcessVolume::reflect(Reflect<PostProcessVolume>& r) {
    r.field("profile", &PostProcessVolume::profile)
        .field("priority", &PostProcessVolume::priority)
        .field("weight", &PostProcessVolume::weight)
        .method("setProfile", &PostProcessVolume::setProfile);
}
VORSILT_REGISTER(PostProcessVolume);

// Looks in the library of the world's EffectsSystem, or in the shared one when the world has no
// such system. Null when the name is empty or unknown.
EffectsProfile* PostProcessVolume::activeProfile() {
    if (profile.empty()) return nullptr;
    EffectsSystem* fx = world().system<EffectsSystem>();
    EffectsProfile* p = fx ? fx->profiles().find(profile) : ProfileLibrary::shared().find(profile);
    // warnedFor_ holds the last missing name that was logged, so repeated calls do not repeat the
    // line; a different missing name is logged in turn.
    if (!p && warnedFor_ != profile) {
        warnedFor_ = profile;
        logLine(object().path() + ": PostProcessVolume: no effects profile '" + profile + "'");
    }
    return p;
}

void PostProcessVolume::onEnable() {
    if (EffectsSystem* fx = world().system<EffectsSystem>()) fx->volumes_.push_back(this);
}

// volumes_ holds plain pointers, so a volume has to be taken out here before it goes away, or
// activeVolume() would follow a dangling pointer.
void PostProcessVolume::onDisable() {
    if (EffectsSystem* fx = world().system<EffectsSystem>())
        fx->volumes_.erase(std::remove(fx->volumes_.begin(), fx->volumes_.end(), this), fx->volumes_.end());
}

// ---- the module ---------------------------------------------------------------------------

EffectsSystem::EffectsSystem(World& world) : world_(world), profiles_(ProfileLibrary::shared()) {}

// Picks the highest priority among the volumes that are active and belong to the world's current
// scene. Null when none qualifies.
PostProcessVolume* EffectsSystem::activeVolume() {
    PostProcessVolume* best = nullptr;
    for (PostProcessVolume* v : volumes_) {
        if (!v->isActiveAndEnabled() || &v->object().scene() != &world_.scene()) continue;
        // With >= a tie goes to the volume registered later: priorities 1, 5, 5 in that order give
        // the third.
        if (!best || v->priority >= best->priority) best = v;
    }
    return best;
}

// Only the winning volume is asked. If its profile is empty or unknown the result is null, with no
// fallback to a volume of lower priority.
EffectsProfile* EffectsSystem::profileInForce() {
    PostProcessVolume* v = activeVolume();
    return v ? v->activeProfile() : nullptr;
}

VORSILT_WORLD_MODULE(320, EffectsSystem);

}  // namespace engine
