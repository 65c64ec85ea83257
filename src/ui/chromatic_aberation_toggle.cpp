/*
 * Ties a toggle to the chromatic aberration flag of a named effects profile. Creation fills in the
 * toggle and the profile name where they are unset, then shows the effect if it is already on.
 * Later changes arrive through ToggleChange and go to the profile, which is looked up by name on
 * each use.
 */
#include "ui/chromatic_aberation_toggle.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"

namespace vorsilt {

void ChromaticAberationToggle::reflect(engine::Reflect<ChromaticAberationToggle>& r) {
    r.field("myToggle", &ChromaticAberationToggle::myToggle)
        .field("profile", &ChromaticAberationToggle::profile)
        .method("ToggleChange", &ChromaticAberationToggle::ToggleChange);
}

// The toggle starts off in the scene and shows on only when the effect already is.
void ChromaticAberationToggle::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    // The name is taken once, so this toggle keeps to the same profile even if another comes into
    // force later.
    if (profile.empty())
        if (engine::EffectsSystem* fx = world().system<engine::EffectsSystem>())
            if (engine::EffectsProfile* inForce = fx->profileInForce()) profile.name = inForce->name;
    engine::EffectsProfile* p = findProfile();
    if (p && p->chromaticAberration.enabled) {
        myToggle->setIsOn(true);
        store().setInt(keys::ChromaticAberration, 1);
    }
}

void ChromaticAberationToggle::ToggleChange(bool toggleOn) {
    if (engine::EffectsProfile* p = findProfile()) p->chromaticAberration.enabled = toggleOn;
}

engine::EffectsProfile* ChromaticAberationToggle::findProfile() {
    engine::EffectsSystem* fx = world().system<engine::EffectsSystem>();
    engine::EffectsProfile* p = fx ? fx->profiles().find(profile.name) : nullptr;
    // A missing effects system and an unknown name both end as null, so callers must check the
    // result.
    if (!p && !warned_) {
        warned_ = true;
        engine::logLine(object().path() + ": ChromaticAberationToggle: no effects profile '" + profile.name + "'");
    }
    return p;
}

VORSILT_REGISTER(ChromaticAberationToggle);

}  // namespace vorsilt
