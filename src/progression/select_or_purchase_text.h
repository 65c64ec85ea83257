#pragma once
// The label of a workshop tab's button and the marks beside it, for the list's current
// panel: "Equipped", "Select", "Buy" with the price, or the price with the diamond-shop
// mark when the player cannot pay. Serves the ships tab and the themes tab alike.
#include <cstdint>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class Text;
}

namespace vorsilt {

class SelectOrPurchaseText : public engine::Component {
public:
    engine::Handle<engine::Text> text;  // the label on this object
    engine::Handle<engine::ScrollSnap> scroller;
    int cost = 0;  // price of the current panel, as last shown

    void newPanel();

    void onCreate() override;
    void onEnable() override;
    // Refreshes when the list moves to another panel or the record changes (a purchase, a
    // selection), so the label follows the state without content having to wire it.
    void onFrame() override;
    static void reflect(engine::Reflect<SelectOrPurchaseText>& r);

private:
    int shownPanel_ = -1;
    std::uint64_t shownRevision_ = 0;
};

}  // namespace vorsilt
