#pragma once
// The run's score, rolling up toward Stats::score instead of jumping.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class DisplayScore : public engine::Component {
public:
    int display = 0;  // the value shown; never counts down
    engine::Handle<engine::Text> text;

    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
