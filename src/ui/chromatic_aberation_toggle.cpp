#include "ui/chromatic_aberation_toggle.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/widgets/toggle.h"
#include "run/keys.h"

namespace vorsilt {

void ChromaticAberationToggle::reflect(engine::Reflect<ChromaticAberationToggle>& r) {
    r.field("myToggle", &ChromaticAberationToggle::myToggle)
        .field("profile", &ChromaticAberationToggle::profile)
        .method("ToggleChange", &ChromaticAberationToggle::ToggleChange);
}

namespace {

void setEverywhere(engine::World& w, bool on) {
    engine::EffectsSystem* fx = w.system<engine::EffectsSystem>();
    if (!fx) return;
    for (const std::string& name : fx->profiles().names())
        if (engine::EffectsProfile* p = fx->profiles().find(name)) p->chromaticAberration.enabled = on;
}

}  // namespace

void ChromaticAberationToggle::applyStored(engine::World& w) {
    if (w.store().hasKey(keys::ChromaticAberration)) setEverywhere(w, w.store().getInt(keys::ChromaticAberration, 1) != 0);
}

// The toggle starts off in the scene and shows on only when the effect already is.
void ChromaticAberationToggle::onCreate() {
    if (myToggle.isNull()) myToggle = getComponent<engine::Toggle>();
    applyStored(world());
    if (profile.empty())
        if (engine::EffectsSystem* fx = world().system<engine::EffectsSystem>())
            if (engine::EffectsProfile* inForce = fx->profileInForce()) profile.name = inForce->name;
    // Showing the look's own fringe writes nothing: the record keeps only what the player
    // chose, or the designed fringe of one look would spread to all of them.
    engine::EffectsProfile* p = findProfile();
    if (p && p->chromaticAberration.enabled) myToggle->setIsOnWithoutNotify(true);
}

void ChromaticAberationToggle::ToggleChange(bool toggleOn) {
    if (engine::EffectsProfile* p = findProfile()) p->chromaticAberration.enabled = toggleOn;
    // The one switch is the player's choice for the effect, whichever look is in force.
    store().setInt(keys::ChromaticAberration, toggleOn ? 1 : 0);
    setEverywhere(world(), toggleOn);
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
