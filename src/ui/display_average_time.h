#pragma once
// The average run length, in seconds, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayAverageTime : public LifetimeStatDisplay {
public:
    DisplayAverageTime();
};

}  // namespace vorsilt
