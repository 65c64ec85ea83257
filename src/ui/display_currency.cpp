#include "ui/display_currency.h"

#include "platform/reflect.h"

namespace vorsilt {

// More than 50 short (or over), a step takes 17 extra.
DisplayCurrency::DisplayCurrency() : BalanceLabel({50, 17, 50, 17}) {}

VORSILT_REGISTER(DisplayCurrency);

}  // namespace vorsilt
