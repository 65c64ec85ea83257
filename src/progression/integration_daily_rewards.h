#pragma once
// Pays each claimed day of the daily-reward calendar in diamonds, and keeps the running
// sum of what was claimed.
#include <cstdint>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class IntegrationDailyRewards : public engine::Component {
public:
    void OnClaimPrizeDailyRewards(int day);

    void onEnable() override;
    void onDisable() override;
    static void reflect(engine::Reflect<IntegrationDailyRewards>& r);

private:
    uint32_t claimId_ = 0;
};

}  // namespace vorsilt
