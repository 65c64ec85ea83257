// Record keys assembled at run time.
#include "run/keys.h"

#include <gtest/gtest.h>

using namespace vorsilt;

namespace {

TEST(Keys, EnemyKeysDropTheCloneSuffixOnlyWhenTheNameSaysClone) {
    struct Case {
        const char* name;
        const char* killCounter;
        const char* odds;
    };
    // "(Clone)" is seven characters, which is why seven are cut. "CloneFighters" has thirteen, so
    // "CloneF" is left, and the five of "Clone" leave an empty stem in front of the fixed ending.
    const Case cases[] = {
        {"Spinners(Clone)", "spinnersdestroyed", "SpinnersPowerUpOdds"},
        {"Spinners", "spinnersdestroyed", "SpinnersPowerUpOdds"},               // used whole
        {"ShieldedDarters(Clone)", "shieldeddartersdestroyed", "ShieldedDartersPowerUpOdds"},
        {"CloneFighters", "clonefdestroyed", "CloneFPowerUpOdds"},             // "Clone" anywhere: last seven go
        {"Snakes(Clone)(Clone)", "snakes(clone)destroyed", "Snakes(Clone)PowerUpOdds"},  // only once
        {"Clone", "destroyed", "PowerUpOdds"},                                 // too short: nothing left
        {"Bombers(clone)", "bombers(clone)destroyed", "Bombers(clone)PowerUpOdds"},  // the test is case-sensitive
        {"", "destroyed", "PowerUpOdds"},
    };
    for (const Case& c : cases) {
        // The kill counter lower-cases what remains of the name, while the odds key keeps its
        // capitals, so the same stem gives two differently cased keys.
        EXPECT_EQ(keys::killCounter(c.name), c.killCounter) << c.name;
        EXPECT_EQ(keys::powerUpOdds(c.name), c.odds) << c.name;
    }
}

TEST(Keys, PanelAndSlotKeys) {
    EXPECT_EQ(keys::upgradeLevel("Snakes"), "SnakesPowerUpLevel");
    // These literals pin the exact spelling, because a key spelled differently would address
    // another record in the store.
    EXPECT_EQ(keys::missionSlot(0), "acheivement0");
    EXPECT_EQ(keys::missionSlot(2), "acheivement2");
    EXPECT_EQ(keys::missionStartValue(1), "acheivementstartvalue1");
    // An ownership key is the item's bare name, with no prefix or ending.
    EXPECT_EQ(keys::ownership(keys::defaultShip), "Alpha");
    EXPECT_EQ(keys::ownership(keys::defaultTheme), "Original");
}

}  // namespace
