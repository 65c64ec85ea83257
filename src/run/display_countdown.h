#pragma once
// The Void Rush countdown number on its own text.
#include "platform/object.h"

namespace vorsilt {

class DisplayCountdown : public engine::Component {
public:
    void onFrame() override;
};

}  // namespace vorsilt
