#pragma once
// The upgrade button's label and marks for the current panel: "Upgrade" with the price,
// the price with the diamond-shop mark when the player cannot pay, or "Max".
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class Text;
}

namespace vorsilt {

class UpgradeOrMaxText : public engine::Component {
public:
    engine::Handle<engine::Text> text;  // the label on this object, taken when enabled
    engine::Handle<engine::ScrollSnap> scroller;

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<UpgradeOrMaxText>& r);
};

}  // namespace vorsilt
