/*
 * Pays the player currency for watching an advert to its end. The button starts out matching the
 * placement's readiness, is enabled when the adverts service reports it ready, and a click asks
 * the service to show it. The result comes back through advertFinished, so the reward is never
 * given at the click itself.
 */
#include "progression/rewarded_ads_button.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/button.h"
#include "run/keys.h"

namespace vorsilt {

void RewardedAdsButton::onCreate() {
    engine::Adverts& adverts = world().services().adverts();
    myButton = getComponent<engine::Button>();
    myButton->interactable = adverts.isReady(myPlacementId);  // no button: logged, rest skipped
    // Through a handle: the button may outlive this component on its object.
    myButton->onClick.addListener([self = engine::Handle<RewardedAdsButton>(this)] {
        if (self) self->ShowRewardedVideo();
    });
    // Listening starts before initialize, so a ready report made during initialization is not
    // missed.
    adverts.addListener(this);
    adverts.initialize(gameId, true);
}

// The service was given a plain pointer to this component, so it must be withdrawn before the
// component goes away.
void RewardedAdsButton::onDestroy() { world().services().adverts().removeListener(this); }

void RewardedAdsButton::ShowRewardedVideo() { world().services().adverts().show(myPlacementId); }

void RewardedAdsButton::advertReady(const std::string& placement) {
    // Reports for other placements arrive here too and must not enable this button.
    if (placement == myPlacementId) myButton->interactable = true;
}

void RewardedAdsButton::advertFinished(const std::string& placement, engine::AdvertResult result) {
    (void)placement;  // any advert that ends while this button listens counts
    switch (result) {
        // Only an advert watched to the end pays.
        case engine::AdvertResult::Finished:
            store().addInt(keys::currency, rewardAmount);
            store().markDurable();
            break;
        case engine::AdvertResult::Failed: engine::logLine(kFailedWarning); break;
        case engine::AdvertResult::Skipped: break;
    }
}

void RewardedAdsButton::reflect(engine::Reflect<RewardedAdsButton>& r) {
    // onCreate replaces myButton with the button on this object, whatever was set for it.
    r.field("gameId", &RewardedAdsButton::gameId)
        .field("myButton", &RewardedAdsButton::myButton)
        .field("myPlacementId", &RewardedAdsButton::myPlacementId)
        .field("rewardAmount", &RewardedAdsButton::rewardAmount).nonNegative()
        .method("ShowRewardedVideo", &RewardedAdsButton::ShowRewardedVideo);
}

VORSILT_REGISTER(RewardedAdsButton);

}  // namespace vorsilt
