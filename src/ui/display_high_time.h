#pragma once
// The longest run, in seconds, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayHighTime : public LifetimeStatDisplay {
public:
    DisplayHighTime();
};

}  // namespace vorsilt
