#pragma once
// The run's diamond counter on the HUD, rolling up toward Stats::diamondsCollected.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class DisplayDiamonds : public engine::Component {
public:
    engine::Handle<engine::Text> tmpScore;  // the label on this object
    int display = 0;

    void onEnable() override;
    void onFrame() override;
};

}  // namespace vorsilt
