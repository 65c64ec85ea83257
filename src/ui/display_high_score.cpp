/*
 * Sets up the shared stat label with the high-score key and the OnceKeyExists rule.
 */
#include "ui/display_high_score.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayHighScore::DisplayHighScore() : LifetimeStatDisplay(keys::highscore, ZeroRule::OnceKeyExists) {}

VORSILT_REGISTER(DisplayHighScore);

}  // namespace vorsilt
