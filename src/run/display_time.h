#pragma once
// The run clock in whole seconds, rolling up toward Stats::timeLived.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class DisplayTime : public engine::Component {
public:
    int display = 0;
    engine::Handle<engine::Text> text;

    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
