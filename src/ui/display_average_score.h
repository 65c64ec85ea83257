#pragma once
// The average run score, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayAverageScore : public LifetimeStatDisplay {
public:
    DisplayAverageScore();
};

}  // namespace vorsilt
