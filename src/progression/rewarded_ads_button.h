#pragma once
// The advert button of the diamond shop: interactive once an advert is ready, and pays
// `rewardAmount` diamonds for every advert watched to the end.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/services/services.h"

namespace engine {
template <class T> class Reflect;
class Button;
}

namespace vorsilt {

class RewardedAdsButton : public engine::Component, public engine::AdvertListener {
public:
    std::string gameId;
    engine::Handle<engine::Button> myButton;
    std::string myPlacementId = "rewardedVideo";
    int rewardAmount = 0;

    static constexpr const char* kFailedWarning = "The ad did not finish due to an error.";

    void ShowRewardedVideo();

    void advertReady(const std::string& placement) override;
    void advertFinished(const std::string& placement, engine::AdvertResult result) override;

    void onCreate() override;
    void onDestroy() override;
    static void reflect(engine::Reflect<RewardedAdsButton>& r);
};

}  // namespace vorsilt
