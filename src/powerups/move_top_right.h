#pragma once
// The small diamond that flies from a collected diamond to the HUD icon; however it ends,
// the diamond is counted for the run.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class MoveTopRight : public engine::Component {
public:
    static inline engine::Vec2 MoveLocation{0, 0};
    static void resetStatics();

    float speed = 1;

    void onCreate() override;
    void onFrame() override;
    void onDestroy() override;
    static void reflect(engine::Reflect<MoveTopRight>& r);
};

}  // namespace vorsilt
