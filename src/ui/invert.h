#pragma once
// A sprite that flickers to its inverted picture about one frame in (invertOccurance - 1).
#include "platform/object.h"
#include "platform/render_model.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Invert : public engine::Component {
public:
    engine::SpriteRef invertedSprite, oldSprite;
    int invertOccurance = 10;

    void onFrame() override;
    static void reflect(engine::Reflect<Invert>& r);
};

}  // namespace vorsilt
