#pragma once
// The last run's final score on the menu's end panel.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class DisplayScoreMenu : public engine::Component {
public:
    engine::Handle<engine::Text> text;

    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
