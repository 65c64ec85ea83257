#pragma once
// The upgrades tab's chance line ("Level 2: \n4% chance to spawn powerup from ...") and its
// five level boxes, for the list's current panel.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class Text;
}

namespace vorsilt {

class ShopItemUpgrade;

class UpgradeDescription : public engine::Component {
public:
    engine::Handle<engine::ScrollSnap> scroller;
    engine::Handle<engine::Object> levelBoxes;  // five boxes, each with its fill as first child
    engine::Handle<ShopItemUpgrade> information;
    int level = 0;  // the level last shown

    // Empties every box (bound to the list's change of panel; the next frame refills them).
    void newPanel();
    void updateLevelBoxes(int currentLevel);

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<UpgradeDescription>& r);

private:
    engine::Handle<engine::Text> text_;  // the chance line: the label on this object
    void showFill(int box, bool on);
};

}  // namespace vorsilt
