/*
 * Sets up the shared stat label with the longest-time key and the KeepDesignedText rule.
 */
#include "ui/display_high_time.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayHighTime::DisplayHighTime() : LifetimeStatDisplay(keys::hightime, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayHighTime);

}  // namespace vorsilt
