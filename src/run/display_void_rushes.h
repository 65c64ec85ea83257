#pragma once
// Void Rushes finished this run; in the run its animator flashes while a rush runs and
// when one finishes.
#include "platform/object.h"

namespace vorsilt {

class DisplayVoidRushes : public engine::Component {
public:
    int tempValueRushes = 0;  // the count last seen
    bool inGame = false;      // it has an animator, so it is the run's display

    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
