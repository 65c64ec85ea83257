#pragma once
// On Android the back key presses the button on this object, every frame it is held.
#include "platform/object.h"

namespace vorsilt {

class AndroidBackKey : public engine::Component {
public:
    void onFrame() override;
};

}  // namespace vorsilt
