#pragma once
// On the pause panel: while it is shown, time stands still whatever else asks for.
#include "platform/object.h"

namespace vorsilt {

class pauseUI : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace vorsilt
