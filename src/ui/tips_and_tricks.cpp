/*
 * Builds a pool of tips once at start from what the store holds, draws one, and from then on keeps
 * the label showing it. The draw happens in onStart, so purchases made later do not change the
 * tip. The constructor supplies default playerTips, which reflect also exposes as a field.
 */
#include "ui/tips_and_tricks.h"


#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/store.h"
#include "run/keys.h"

namespace vorsilt {

TipsAndTricks::TipsAndTricks()
    : playerTips{"Moving the ship above the purple snakes makes them lose sight of you",
                 "The color of the circle inside enemy ships reflects their health",
                 "Five drones of a kind merge into a super drone",
                 "Releasing the screen stops time and allows for you to figure out where you want to move"} {}

void TipsAndTricks::onStart() {
    Tips.insert(Tips.end(), {"The screen will flash red the first time youre hit, a second hit before it fades : Game Over!",
                             "Every kind of enemy has a powerup it can drop",
                             "Upgrading the chance for enemies to drop powerups is a key to success"});
    engine::Store& s = store();
    // All three odds must read 0: a single upgraded one leaves these hints out.
    if (s.getInt(keys::powerUpOdds("Spinners")) == 0 && s.getInt(keys::powerUpOdds("Snakes")) == 0 &&
        s.getInt(keys::powerUpOdds("Bombers")) == 0)
        Tips.insert(Tips.end(), {"Struggling? Try upgrading your chances for powerups in Upgrades",
                                 "Dont forget to upgrade your chances for powerups", "Upgrades are a quick way to improve"});
    bool ownsBoughtShip = false;
    // Ownership is the key being present, whatever its value; one ship of the four is enough.
    for (const char* ship : {"Mu", "Zeta", "Beta", "Omicron"}) ownsBoughtShip = ownsBoughtShip || s.hasKey(keys::ownership(ship));
    if (ownsBoughtShip)
        Tips.insert(Tips.end(), playerTips.begin(), playerTips.end());
    else
        Tips.insert(Tips.end(), {"Purchase a ship in the workshop if you want to try something new",
                                 "Themes purchased in the workshop change the look of the whole game",
                                 "You can change your ship in the workshop",
                                 "The color of the circle inside enemy ships reflects their health"});
    if (Tips.empty()) return;
    // The upper bound is excluded. With no upgrades and no bought ship the pool holds 3 + 3 + 4 =
    // 10 tips, so the index runs from 0 to 9.
    Tip = Tips[static_cast<std::size_t>(random().range(0, static_cast<int>(Tips.size())))];
}

void TipsAndTricks::onFrame() {
    engine::Text& label = obj.deref();
    // Assigns only on a difference, which also restores the tip if something else changed the
    // label.
    if (label.text != Tip) label.text = Tip;
}

void TipsAndTricks::reflect(engine::Reflect<TipsAndTricks>& r) {
    r.field("obj", &TipsAndTricks::obj)
        .field("playerTips", &TipsAndTricks::playerTips);
}

VORSILT_REGISTER(TipsAndTricks);

}  // namespace vorsilt
