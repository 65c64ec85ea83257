/*
 * Sets up the shared stat label with the average-score key and the KeepDesignedText rule.
 */
#include "ui/display_average_score.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayAverageScore::DisplayAverageScore() : LifetimeStatDisplay(keys::averagescore, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayAverageScore);

}  // namespace vorsilt
