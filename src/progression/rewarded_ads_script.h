#pragma once
// Starts the advert service for the scene and shows an advert when a control asks;
// pays nothing itself.
#include <string>

#include "platform/object.h"
#include "platform/services/services.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class RewardedAdsScript : public engine::Component, public engine::AdvertListener {
public:
    std::string gameId;
    std::string myPlacementId = "rewardedVideo";
    bool testMode = false;

    static constexpr const char* kNotReady = "Rewarded video is not ready at the moment! Please try again later!";

    void ShowRewardedVideo();

    void advertFinished(const std::string& placement, engine::AdvertResult result) override;

    void onCreate() override;
    void onDestroy() override;
    static void reflect(engine::Reflect<RewardedAdsScript>& r);
};

}  // namespace vorsilt
