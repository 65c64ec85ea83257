#pragma once
// A sprite with a light and a dark picture, chosen by the brightness of the background.
#include "platform/object.h"
#include "platform/render_model.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class SpriteFlip : public engine::Component {
public:
    engine::SpriteRef original;  // on a light background
    engine::SpriteRef invert;    // on a dark one

    void onFrame() override;
    static void reflect(engine::Reflect<SpriteFlip>& r);
};

}  // namespace vorsilt
