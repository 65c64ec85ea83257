#pragma once
// Asks the platform for as many frames as the display shows.
#include "platform/object.h"

namespace vorsilt {

class TargetFrameRate : public engine::Component {
public:
    int deviceRefreshRate = 0;  // read when created

    void onCreate() override;
};

}  // namespace vorsilt
