#pragma once
// A statistics label that shows one lifetime counter of the record; a counter still at 0
// leaves the label as the scene laid it out.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace vorsilt {

class LifetimeCounterLabel : public engine::Component {
public:
    engine::Handle<engine::Text> tmpScore;  // the label's own text, taken at start

    void onStart() override;
    void onFrame() override;

protected:
    explicit LifetimeCounterLabel(const char* key) : key_(key) {}

private:
    const char* key_;
    int shown_ = 0;  // the value written last, so an unchanged counter writes nothing
};

}  // namespace vorsilt
