/*
 * Listens to the advert service from creation to destruction, and on request shows the placement
 * if it is ready or logs a notice if it is not.
 */
#include "progression/rewarded_ads_script.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "progression/rewarded_ads_button.h"

namespace vorsilt {

void RewardedAdsScript::onCreate() {
    engine::Adverts& adverts = world().services().adverts();
    // Registered before the service starts, so a callback raised while it initializes already
    // reaches this object; onDestroy undoes it, so that the service does not call a destroyed
    // listener.
    adverts.addListener(this);
    adverts.initialize(gameId, testMode);
}

void RewardedAdsScript::onDestroy() { world().services().adverts().removeListener(this); }

void RewardedAdsScript::ShowRewardedVideo() {
    engine::Adverts& adverts = world().services().adverts();
    if (adverts.isReady(myPlacementId)) adverts.show(myPlacementId);
    else engine::logLine(kNotReady);
}

void RewardedAdsScript::advertFinished(const std::string& placement, engine::AdvertResult result) {
    (void)placement;
    if (result == engine::AdvertResult::Failed) engine::logLine(RewardedAdsButton::kFailedWarning);
}

void RewardedAdsScript::reflect(engine::Reflect<RewardedAdsScript>& r) {
    r.field("gameId", &RewardedAdsScript::gameId)
        .field("myPlacementId", &RewardedAdsScript::myPlacementId)
        .field("testMode", &RewardedAdsScript::testMode)
        .method("ShowRewardedVideo", &RewardedAdsScript::ShowRewardedVideo);
}

VORSILT_REGISTER(RewardedAdsScript);

}  // namespace vorsilt
