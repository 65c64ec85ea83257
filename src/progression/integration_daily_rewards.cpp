#include "progression/integration_daily_rewards.h"

#include <cstdint>
#include <string>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "run/keys.h"

namespace vorsilt {

void IntegrationDailyRewards::onEnable() {
    claimId_ = world().services().dailyRewards().claimPrize().add([this](int day) { OnClaimPrizeDailyRewards(day); },
                                                                   this);
}

void IntegrationDailyRewards::onDisable() {
    // Uses the id from onEnable; once removed, claims made while this component is disabled are
    // not booked here.
    world().services().dailyRewards().claimPrize().remove(claimId_);
    claimId_ = 0;
}

void IntegrationDailyRewards::OnClaimPrizeDailyRewards(int day) {
    const engine::DailyReward reward = world().services().dailyRewards().rewardOfDay(day);
    engine::logLine(reward.unit);
    engine::logLine(std::to_string(reward.amount));
    // Claimed days pay diamonds, the one currency anything spends; the running sum of
    // what was claimed stays as the record of the claims.
    store().addInt(keys::currency, reward.amount);
    store().addInt(keys::MY_REWARD_KEY, reward.amount);
    store().flush();
}

void IntegrationDailyRewards::reflect(engine::Reflect<IntegrationDailyRewards>& r) {
    r.method("OnClaimPrizeDailyRewards", &IntegrationDailyRewards::OnClaimPrizeDailyRewards);
}

VORSILT_REGISTER(IntegrationDailyRewards);

}  // namespace vorsilt
