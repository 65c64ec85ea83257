#pragma once
// The ship info box of the workshop: the current panel's passive-power description and
// its starting power-ups as icons with counts. Sits on the icon row, whose children are
// named after the power-ups, each with a "Text" child for the count.
#include <string>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class Text;
}

namespace vorsilt {

class PlayerShipManager;

class PowerUpIconLayoutShop : public engine::Component {
public:
    engine::Handle<engine::Object> playership;  // the menu's ship display
    engine::Handle<PlayerShipManager> shipInfo;  // its roster, taken when created
    engine::Handle<engine::Text> shipDescription;
    engine::Handle<engine::ScrollSnap> scroller;
    // Distance between the centres of the shown icons, laid side by side and centred in the
    // row in the roster's order, so a ship's few icons never leave gaps; 0 keeps the
    // positions content gives them.
    float iconSpacing = 0;
    // The starting power-ups last shown, in the roster's order.
    std::vector<std::pair<std::string, int>> powerUpDictionary;

    void UpdateIcons();

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;  // refreshes when the list moves to another panel
    static void reflect(engine::Reflect<PowerUpIconLayoutShop>& r);

private:
    void layOut(const std::vector<engine::Object*>& shown) const;
    int shownPanel_ = -1;
    std::vector<engine::Object*> shown_;  // reused: the icons shown by the last refresh
};

}  // namespace vorsilt
