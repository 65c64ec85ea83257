#pragma once
// Lifetime count of Void Rushes armed, for the statistics screen.
#include "platform/object.h"

namespace vorsilt {

class VoidRushesEnabled : public engine::Component {
public:
    void onFrame() override;
};

}  // namespace vorsilt
