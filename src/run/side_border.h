#pragma once
// The combo border: collects points toward a Void Rush and shows them as colour.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Animator;
}

namespace vorsilt {

class SideBorder : public engine::Component {
public:
    static inline int comboValue = 0;
    static inline int pointsForCombo = 120;
    static inline float changeSpeed = 0;
    static inline float borderMultiplier = 0;
    static inline engine::Color enemyHitColor{0, 0, 0, 0};
    static inline engine::Handle<engine::Object> thisOne;
    static inline engine::Handle<engine::Animator> animator;
    static inline engine::Color currentColor{0, 0, 0, 0};
    static inline engine::Color newColor{0, 0, 0, 0};
    static void resetStatics();

    // Settings.
    engine::Handle<engine::Animator> animatorPublic;
    float rateOfColorChange = 2;

    // Every enemy hit reports its colour here, and a running rush reports white each frame:
    // the border darkens with the combo, and past the threshold arms the Void Rush.
    static void AdjustSideBorderColor(engine::Color c);
    // The border sprite's colour (nothing happens while there is no border).
    static void SetColor(engine::Color c);

    void onStart() override;
    static void reflect(engine::Reflect<SideBorder>& r);
};

}  // namespace vorsilt
