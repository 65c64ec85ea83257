#pragma once
// The random theme's price on its button.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Text;
}

namespace vorsilt {

class DisplayThemePrice : public engine::Component {
public:
    engine::Handle<engine::Text> tmpScore;  // the label on this object

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DisplayThemePrice>& r);
};

}  // namespace vorsilt
