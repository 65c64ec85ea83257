/*
 * Sets up the shared stat label with the key for collected diamonds and the KeepDesignedText rule.
 */
#include "ui/display_diamonds_collected.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayDiamondsCollected::DisplayDiamondsCollected() : LifetimeStatDisplay(keys::diamondscollected, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayDiamondsCollected);

}  // namespace vorsilt
