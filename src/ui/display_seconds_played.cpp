/*
 * Sets up the shared stat label with the time-travelled key and the OnceKeyExists rule.
 */
#include "ui/display_seconds_played.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplaySecondsPlayed::DisplaySecondsPlayed() : LifetimeStatDisplay(keys::timetraveled, ZeroRule::OnceKeyExists) {}

VORSILT_REGISTER(DisplaySecondsPlayed);

}  // namespace vorsilt
