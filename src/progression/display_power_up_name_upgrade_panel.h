#pragma once
// The upgrades tab's panel names and description box: only the current panel shows its
// name (so a dragged list shows one name at a time), and the box shows its description.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
}

namespace vorsilt {

class ShopItemUpgrade;

class displayPowerUpNameUpgradePanel : public engine::Component {
public:
    engine::Handle<engine::ScrollSnap> scrollSnap;
    engine::Handle<engine::Object> descriptionBox;  // has a child "PowerupDescrip" with a text label
    engine::Handle<ShopItemUpgrade> information;

    void onFrame() override;
    static void reflect(engine::Reflect<displayPowerUpNameUpgradePanel>& r);
};

}  // namespace vorsilt
