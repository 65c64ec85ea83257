#pragma once
// The best run score, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayHighScore : public LifetimeStatDisplay {
public:
    DisplayHighScore();
};

}  // namespace vorsilt
