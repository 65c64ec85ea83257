#pragma once
// The diamond balance on a menu canvas label, counting toward the stored balance.
#include "ui/balance_label.h"

namespace vorsilt {

class DisplayCurrency : public BalanceLabel {
public:
    DisplayCurrency();
};

}  // namespace vorsilt
