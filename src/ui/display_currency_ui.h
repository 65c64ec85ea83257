#pragma once
// The diamond balance on a world-space label, counting toward the stored balance.
#include "ui/balance_label.h"

namespace vorsilt {

class displayCurrencyUI : public BalanceLabel {
public:
    displayCurrencyUI();
};

}  // namespace vorsilt
