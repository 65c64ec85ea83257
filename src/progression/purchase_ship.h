#pragma once
// The ships tab's one button: equips the current panel's ship when it is owned, buys it
// (and equips it) when it is not. Also opens the list on the equipped ship.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
class ScrollSnap;
}

namespace vorsilt {

class PurchaseShip : public engine::Component {
public:
    engine::Handle<engine::ScrollSnap> ScrollSnapper;
    engine::Handle<engine::Object> playerShip;   // the menu's ship display, with the ship roster
    engine::Handle<engine::Object> diamondShop;  // opened when the player cannot pay
    engine::Handle<engine::AudioSource> source;  // the purchase sound; the one on this object
    bool initPanelSet = false;

    void UpdateShip();
    void CheckoutPurchase(const std::string& ship, int price);
    void setInitPanel();

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PurchaseShip>& r);

private:
    void equip(const std::string& ship);
};

}  // namespace vorsilt
