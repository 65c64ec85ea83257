/*
 * Looks up a theme name in ThemeDictionary and puts the matching profile on the volume beside this
 * component. At creation the stored theme is applied, with the default theme and then the first
 * entry as fallbacks. A temporary theme takes the same path without touching the record, so the
 * next setGlobalTheme brings the stored one back.
 */
#include "progression/post_process_volume_script.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

const engine::ProfileRef* PostProcessVolumeScript::find(const ThemeMap& map, const std::string& name) {
    // Scans in content order, so the first of two equal names wins. The returned pointer leads
    // into the map and holds only while the map is unchanged.
    for (const auto& [key, profile] : map)
        if (key == name) return &profile;
    return nullptr;
}

bool PostProcessVolumeScript::apply(const ThemeMap& map, const std::string& name, engine::PostProcessVolume& volume) {
    const engine::ProfileRef* p = find(map, name);
    if (!p) {
        engine::logLine(volume.object().path() + ": no theme named '" + name + "'");
        return false;
    }
    volume.setProfile(p->name);
    return true;
}

engine::PostProcessVolume* PostProcessVolumeScript::volume() {
    auto* v = getComponent<engine::PostProcessVolume>();
    if (!v) engine::logLine(object().path() + ": PostProcessVolumeScript needs a PostProcessVolume on its object");
    return v;
}

void PostProcessVolumeScript::onCreate() { setGlobalTheme(); }

void PostProcessVolumeScript::setGlobalTheme() {
    engine::Store& record = store();
    // Seeding depends on the key being absent, so an existing choice is never overwritten. The
    // default theme is marked as owned along with being chosen, and this happens even if the
    // object has no volume.
    if (!record.hasKey(keys::theme)) {
        record.setString(keys::theme, keys::defaultTheme);
        record.setInt(keys::ownership(keys::defaultTheme), 1);
    }
    engine::PostProcessVolume* v = volume();
    if (!v) return;
    const std::string chosen = record.getString(keys::theme);
    if (apply(ThemeDictionary, chosen, *v)) return;
    // A stored name this build does not know (a theme since removed, a damaged record):
    // show the default look, and keep the record as it is so nothing the player chose is lost.
    if (!apply(ThemeDictionary, keys::defaultTheme, *v) && !ThemeDictionary.empty())
        v->setProfile(ThemeDictionary.front().second.name);
}

void PostProcessVolumeScript::SetTempTheme(std::string name) {
    // An unknown name is logged and leaves the present look in place.
    if (engine::PostProcessVolume* v = volume()) apply(ThemeDictionary, name, *v);
}

void PostProcessVolumeScript::reflect(engine::Reflect<PostProcessVolumeScript>& r) {
    r.field("ThemeDictionary", &PostProcessVolumeScript::ThemeDictionary)
        .method("setGlobalTheme", &PostProcessVolumeScript::setGlobalTheme)
        .method("SetTempTheme", &PostProcessVolumeScript::SetTempTheme);
}

VORSILT_REGISTER(PostProcessVolumeScript);

}  // namespace vorsilt
