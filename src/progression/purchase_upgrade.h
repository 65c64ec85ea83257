#pragma once
// The upgrades tab's button: buys the next level of the current panel's enemy kind, which
// raises its drop odds; locks the button for a moment after every press; opens the list on
// the first panel with the lowest level.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
class Button;
class ScrollSnap;
}

namespace vorsilt {

class PurchaseUpgrade : public engine::Component {
public:
    engine::Handle<engine::ScrollSnap> ScrollSnap;
    engine::Handle<engine::AudioSource> coinsSound;  // the purchase sound; the one on this object
    bool initPanelSet = false;
    int numPanels = 0;
    float disabledLength = 0.5f;  // seconds the button stays locked after a press
    engine::Handle<engine::Button> upgradeButton;
    float timer = 0;
    engine::Handle<engine::Object> diamondShop;  // opened when the player cannot pay

    void purchase();
    void setInitPanel(int level);

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PurchaseUpgrade>& r);

private:
    void lockButton(bool locked);
};

}  // namespace vorsilt
