#include "progression/review_end_screen.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "run/keys.h"

namespace vorsilt {

void ReviewEndScreen::onCreate() {
    if (!world().services().storeReview().available())
        if (engine::Object* b = rateButton.get()) b->setActive(false);
    engine::Store& store = this->store();
    const int finished = store.getInt(keys::gamesfinished);
    // The milestones ask every time they are reached and leave the flag alone.
    if (finished == 25 || finished == 50 || finished == 250) {
        Review();
        return;
    }
    if (finished >= 4 && !store.hasKey(keys::beenReviewed)) {
        Review();
        store.setInt(keys::beenReviewed, 1);
    }
}

void ReviewEndScreen::Review() {
    // The Android build has no in-app prompt behind this request.
    if (world().app().platform == "android") return;
    world().services().storeReview().requestReview();
}

void ReviewEndScreen::reflect(engine::Reflect<ReviewEndScreen>& r) { r.field("rateButton", &ReviewEndScreen::rateButton).method("Review", &ReviewEndScreen::Review); }

VORSILT_REGISTER(ReviewEndScreen);

}  // namespace vorsilt
