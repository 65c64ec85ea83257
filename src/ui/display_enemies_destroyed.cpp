/*
 * Sets up the shared stat label with the key for destroyed enemies and the KeepDesignedText rule.
 */
#include "ui/display_enemies_destroyed.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayEnemiesDestroyed::DisplayEnemiesDestroyed() : LifetimeStatDisplay(keys::enemiesdestroyed, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayEnemiesDestroyed);

}  // namespace vorsilt
