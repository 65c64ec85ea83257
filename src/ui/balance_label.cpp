#include "ui/balance_label.h"

#include "platform/render_model.h"
#include "platform/store.h"
#include "run/hud_text.h"
#include "run/keys.h"

namespace vorsilt {

void BalanceLabel::onEnable() {
    tmpScore = getComponent<engine::Text>();
    engine::Store& s = store();
    if (s.hasKey(keys::currency)) {
        currency = s.getInt(keys::currency);
        displayedCurrency = currency;
        // A panel opened between physics steps shows its balance from its first frame,
        // not the label's placeholder.
        showNumber(tmpScore, displayedCurrency);
    } else {
        showNumber(tmpScore, 0);
        displayedCurrency = currency;
    }
}

void BalanceLabel::onPhysicsStep() {
    currency = store().getInt(keys::currency);
    displayedCurrency = stepBalance(displayedCurrency, currency, catchUp_);
    showNumber(tmpScore, displayedCurrency);
}

}  // namespace vorsilt
