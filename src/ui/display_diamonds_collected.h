#pragma once
// Diamonds picked up over all runs, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayDiamondsCollected : public LifetimeStatDisplay {
public:
    DisplayDiamondsCollected();
};

}  // namespace vorsilt
