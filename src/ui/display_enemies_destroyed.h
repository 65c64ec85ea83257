#pragma once
// Enemies destroyed over all runs, on the statistics page.
#include "ui/lifetime_stat_display.h"

namespace vorsilt {

class DisplayEnemiesDestroyed : public LifetimeStatDisplay {
public:
    DisplayEnemiesDestroyed();
};

}  // namespace vorsilt
