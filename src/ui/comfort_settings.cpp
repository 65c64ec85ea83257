/*
 * Keeps two shared comfort flags in step with the record: load copies record to flags, the setters
 * change both, and keepIn copies flags back. Changes to flashing pass through showFlashing because
 * the effects system holds its own copy of that flag.
 */
#include "ui/comfort_settings.h"

#include "platform/effects.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

void ComfortSettings::showFlashing(bool reduce) {
    reduceFlashing = reduce;
    engine::EffectsSystem::steady = reduce;
}

void ComfortSettings::load(engine::Store& store) {
    showFlashing(store.getInt(keys::ReduceFlashing) == 1);
    reduceMotion = store.getInt(keys::ReduceMotion) == 1;
}

void ComfortSettings::setReduceFlashing(engine::Store& store, bool on) {
    showFlashing(on);
    store.setInt(keys::ReduceFlashing, on ? 1 : 0);
}

void ComfortSettings::setReduceMotion(engine::Store& store, bool on) {
    reduceMotion = on;
    store.setInt(keys::ReduceMotion, on ? 1 : 0);
}

void ComfortSettings::keepIn(engine::Store& store) {
    // A switch that is off needs no entry, since load treats a value other than 1 as off.
    if (reduceFlashing) store.setInt(keys::ReduceFlashing, 1);
    if (reduceMotion) store.setInt(keys::ReduceMotion, 1);
}

void ComfortSettings::resetStatics() {
    showFlashing(false);
    reduceMotion = false;
}

VORSILT_SHARED_RESET(&ComfortSettings::resetStatics);

}  // namespace vorsilt
