/*
 * Sets up the shared stat label with the average-time key and the KeepDesignedText rule.
 */
#include "ui/display_average_time.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayAverageTime::DisplayAverageTime() : LifetimeStatDisplay(keys::averagetimetraveled, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayAverageTime);

}  // namespace vorsilt
