#pragma once
// Cues its object's animation each time the object is shown.
#include "platform/object.h"

namespace vorsilt {

class FillEnabled : public engine::Component {
public:
    void onEnable() override;
};

}  // namespace vorsilt
