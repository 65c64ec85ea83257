#pragma once
// Full-screen effects: named profiles (content/themes/*.json) and the volume that puts one
// in force in a scene. The renderer reads `EffectsSystem::profileInForce()`.
//
//   {"profiles": {"Original": {"colorGrading": {"enabled": true, "saturation": 10},
//                              "vignette": {"enabled": true, "intensity": 0.3}}}}
//
// Profiles are per world: a world starts with a copy of the loaded ones, and changes made
// at run time (a settings toggle switching chromatic aberration) last across its scenes.
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace engine {

struct EffectsProfile {
    std::string name;
    struct {
        bool enabled = false;
        float postExposure = 0;  // stops
        float contrast = 0;      // -100..100
        float saturation = 0;    // -100..100
        float hueShift = 0;      // degrees, -180..180
        Color colorFilter{1, 1, 1, 1};
    } colorGrading;
    struct {
        bool enabled = false;
        float intensity = 0;     // 0..1
        float smoothness = 0.2f; // 0..1
        Color color{0, 0, 0, 1};
    } vignette;
    struct {
        bool enabled = false;
        float intensity = 0;     // 0..1
        float size = 1;          // 0.3..3
    } grain;
    struct {
        bool enabled = false;
        float intensity = 0;     // 0..1
    } chromaticAberration;
};

class ProfileLibrary {
public:
    // Reads every *.json under `dir` in name order. Errors name the file and JSON path;
    // a broken profile is left out, the others load.
    bool loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    bool loadFile(const std::string& file, std::vector<std::string>& errors);
    bool loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors);

    EffectsProfile* find(const std::string& name);
    const EffectsProfile* find(const std::string& name) const;
    void add(EffectsProfile profile);  // adds or replaces
    std::vector<std::string> names() const;  // sorted (Content::setResources("profile", ...))
    std::size_t size() const { return profiles_.size(); }
    void clear() { profiles_.clear(); }

    // The profiles content loaded; each world starts with a copy.
    static ProfileLibrary& shared();

private:
    std::map<std::string, EffectsProfile> profiles_;
};

// Fills ProfileLibrary::shared() from content/themes.
bool loadProfiles(const std::string& dir, std::vector<std::string>& errors);

// A profile by name, checked against the loaded profiles by content checks.
struct ProfileRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const ProfileRef&) const = default;
};

template <>
struct Codec<ProfileRef> {
    static const char* kind() { return "effects profile"; }
    static void read(const json& j, ProfileRef& v, LoadContext& ctx, const std::string& path);
};

// Puts a profile in force while it is active. With several, the highest priority wins
// (then the latest created).
class PostProcessVolume : public Component {
public:
    std::string profile;
    int priority = 0;
    float weight = 1;

    // The world's profile of that name; nullptr (and one log line) when unknown.
    EffectsProfile* activeProfile();
    void setProfile(const std::string& name) { profile = name; }

    void onEnable() override;
    void onDisable() override;
    static void reflect(Reflect<PostProcessVolume>& r);

private:
    std::string warnedFor_;
};

class EffectsSystem final : public WorldSystem {
public:
    explicit EffectsSystem(World& world);
    ProfileLibrary& profiles() { return profiles_; }
    // The volume in force in the current scene, or nullptr.
    PostProcessVolume* activeVolume();
    // Its profile, or nullptr (no effects).
    EffectsProfile* profileInForce();

    // For the whole process: when set, the renderer leaves out the colour fringe and holds
    // the film grain still, the full-screen effects that flicker or split colours (the
    // game sets it with its "Reduce flashing" setting).
    static inline bool steady = false;

private:
    friend class PostProcessVolume;
    World& world_;
    ProfileLibrary profiles_;
    std::vector<PostProcessVolume*> volumes_;  // enabled ones, in the order they came on
};

}  // namespace engine
