/*
 * Sets up the shared stat label with the finished-games key and the KeepDesignedText rule.
 */
#include "ui/display_games_played.h"

#include "platform/reflect.h"
#include "run/keys.h"

namespace vorsilt {

DisplayGamesPlayed::DisplayGamesPlayed() : LifetimeStatDisplay(keys::gamesfinished, ZeroRule::KeepDesignedText) {}

VORSILT_REGISTER(DisplayGamesPlayed);

}  // namespace vorsilt
