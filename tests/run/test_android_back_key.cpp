// The back key: each press goes back one level, by pressing the back button of the screen
// on top, and never more than once a press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/back_button.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/rect_transform.h"
#include "run/android_back_key.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

// A menu: a base canvas with a panel's "Back" and an overlay's "Close" drawn after it, a
// card canvas sorted above both, and the key's own object with a fallback button.
struct BackRig {
    World world;
    std::vector<std::string> pressed;
    Object* overlay = nullptr;
    Object* card = nullptr;
    Button* close = nullptr;

    Object& backButton(const std::string& name, Object& parent) {
        Object& o = world.createObject(name, &parent);
        o.addComponent<RectTransform>();
        o.addComponent<Button>().onClick.addListener([this, name] { pressed.push_back(name); });
        o.addComponent<BackButton>();
        return o;
    }

    explicit BackRig(int keys = 1) {
        resetSharedState();
        world.beginBuild();
        Object& base = world.createObject("Canvas");
        base.addComponent<Canvas>();
        Object& panel = world.createObject("Panel", &base);
        backButton("Back", panel);
        overlay = &world.createObject("Overlay", &base);
        close = backButton("Close", *overlay).getComponent<Button>();
        Object& cardRoot = world.createObject("Cards");
        cardRoot.addComponent<Canvas>().sortingOrder = 100;
        card = &world.createObject("Card", &cardRoot);
        backButton("Skip", *card);
        for (int i = 0; i < keys; ++i) {
            Object& k = world.createObject("BackKey");
            k.addComponent<Button>().onClick.addListener([this] { pressed.push_back("fallback"); });
            k.addComponent<AndroidBackKey>();
        }
        world.endBuild();
        world.frame(kFrame);
    }

    // Holds the key down for `heldFrames`, then lets go.
    void pressKey(int heldFrames = 1) {
        world.input().setKey("escape", true);
        world.frames(heldFrames, kFrame);
        world.input().setKey("escape", false);
        world.frame(kFrame);
    }
};

TEST(AndroidBackKey, ThePressGoesToTheTopmostScreenThatOffersAWayBack) {
    struct Case {
        const char* what;
        bool overlayShown, cardShown, closeInteractable;
        const char* expected;
    };
    const Case cases[] = {
        {"a card on the highest canvas", true, true, true, "Skip"},
        {"the overlay drawn after the panel", true, false, true, "Close"},
        {"the panel alone", false, false, true, "Back"},
        {"an overlay whose close cannot be pressed", true, false, false, "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackRig r;
        r.overlay->setActive(c.overlayShown);
        r.card->setActive(c.cardShown);
        r.close->setInteractable(c.closeInteractable);
        r.world.frame(kFrame);
        r.pressKey();
        EXPECT_EQ(r.pressed, std::vector<std::string>{c.expected});
    }
}

TEST(AndroidBackKey, OnePressIsOneStepHoweverLongTheKeyIsHeldOrHowManyKeysListen) {
    BackRig r(/*keys=*/2);
    r.pressKey(/*heldFrames=*/5);
    EXPECT_EQ(r.pressed, std::vector<std::string>{"Skip"});
    r.pressKey();
    EXPECT_EQ(r.pressed, (std::vector<std::string>{"Skip", "Skip"}));
}

TEST(AndroidBackKey, WithNoWayBackOnScreenItPressesItsOwnButton) {
    BackRig r;
    for (const char* shown : {"Canvas", "Cards"}) r.world.find(shown)->setActive(false);
    r.world.frame(kFrame);
    r.pressKey();
    EXPECT_EQ(r.pressed, std::vector<std::string>{"fallback"});
}

}  // namespace
