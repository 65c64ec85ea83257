#pragma once
// Seconds played over all runs, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplaySecondsPlayed : public LifetimeStatDisplay {
public:
    DisplaySecondsPlayed();
};

}  // namespace vorsilt
