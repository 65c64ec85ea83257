#pragma once
// Holds its object's text for others to find; no behaviour of its own.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class DisplayScoreComponent : public engine::Component {
public:
    engine::Handle<engine::Text> text;

    void onStart() override;
};

}  // namespace vorsilt
