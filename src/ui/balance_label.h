#pragma once
// The two diamond balance labels roll toward the stored balance instead of jumping; far
// from it they take a big step first, so a large purchase or reward still lands quickly.
// They differ only in how far and how big those steps are.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

struct BalanceCatchUp {
    int upThreshold, upJump, downThreshold, downJump;
};

// One physics step of the roll: `displayed` moves toward `target`.
constexpr int stepBalance(int displayed, int target, BalanceCatchUp c) {
    if (displayed < target) {
        if (target - displayed > c.upThreshold) displayed += c.upJump;
        ++displayed;
    } else if (displayed > target) {
        if (displayed - target > c.downThreshold) displayed -= c.downJump;
        --displayed;
    }
    return displayed;
}

class BalanceLabel : public engine::Component {
public:
    engine::Handle<engine::Text> tmpScore;  // the label on this object
    int displayedCurrency = 0;
    int currency = 0;

    void onEnable() override;
    void onPhysicsStep() override;

protected:
    explicit BalanceLabel(BalanceCatchUp catchUp) : catchUp_(catchUp) {}

private:
    BalanceCatchUp catchUp_;
};

}  // namespace vorsilt
