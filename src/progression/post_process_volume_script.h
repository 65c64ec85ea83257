#pragma once
// Puts the player's chosen theme on the effects volume of its own object, in every scene.
#include <string>

#include "platform/effects.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

// Theme name -> effects profile, in the order content lists them (the random purchase
// draws from this order).
using ThemeMap = engine::OrderedMap<engine::ProfileRef>;

class PostProcessVolumeScript : public engine::Component {
public:
    ThemeMap ThemeDictionary;

    // Applies the stored "theme" (writing "Original" first on a fresh record).
    void setGlobalTheme();
    // Shows a theme without storing it.
    void SetTempTheme(std::string name);

    // The profile entry of a theme, or nullptr.
    static const engine::ProfileRef* find(const ThemeMap& map, const std::string& name);
    // Puts the theme's profile on `volume`; false (and one log line) when the map has no
    // such theme, leaving the look as it was.
    static bool apply(const ThemeMap& map, const std::string& name, engine::PostProcessVolume& volume);

    void onCreate() override;
    static void reflect(engine::Reflect<PostProcessVolumeScript>& r);

private:
    engine::PostProcessVolume* volume();
};

}  // namespace vorsilt
