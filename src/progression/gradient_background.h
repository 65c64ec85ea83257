#pragma once
// A background picture that drifts towards the complement of the last enemy-hit colour.
// The picture is the SpriteRenderer on its object, else its Image.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class GradientBackground : public engine::Component {
public:
    static inline engine::Color startColor{0, 0, 0, 0};
    static inline engine::Color currentColor{0, 0, 0, 0};
    static inline engine::Color enemyColor{0, 0, 0, 0};
    static inline engine::Color inverseColor{0, 0, 0, 0};
    static inline engine::Handle<engine::Object> thisOne;
    static void resetStatics();

    // The opposite hue, 0.3 darker; opaque.
    static engine::Color FindCompliment(engine::Color c);

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<GradientBackground>& r);

private:
    engine::Color* picture();
};

}  // namespace vorsilt
