#pragma once
// Runs that reached game over, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayGamesPlayed : public LifetimeStatDisplay {
public:
    DisplayGamesPlayed();
};

}  // namespace vorsilt
