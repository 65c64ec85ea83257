#include "ui/display_currency_ui.h"

#include "platform/reflect.h"

namespace vorsilt {

// More than 70 short, a step takes 42 extra; more than 50 over, 17 extra.
displayCurrencyUI::displayCurrencyUI() : BalanceLabel({70, 42, 50, 17}) {}

VORSILT_REGISTER(displayCurrencyUI);

}  // namespace vorsilt
