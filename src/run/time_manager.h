#pragma once
// Owner of the shared time scale, copied to the engine's every frame.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class TimeManager : public engine::Component {
public:
    static inline float timeScale = 1.0f;
    static inline float prevSavedPauseTime = 1.0f;
    static void resetStatics();

    float startTime = 1.0f;

    static void reflect(engine::Reflect<TimeManager>& r);
    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
