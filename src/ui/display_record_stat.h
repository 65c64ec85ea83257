#pragma once
// Any integer of the record, named in the scene; a zero or missing key shows "0".
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Text;
}

namespace vorsilt {

class DisplayRecordStat : public engine::Component {
public:
    std::string recordKey;
    engine::Handle<engine::Text> tmpScore;  // the label on this object

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DisplayRecordStat>& r);
};

}  // namespace vorsilt
