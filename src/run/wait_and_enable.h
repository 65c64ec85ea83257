#pragma once
// Shows an object after a delay of real time (a button that must not be hit by accident
// the moment its panel opens), even while the game's time is frozen.
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class WaitAndEnable : public engine::Component {
public:
    float timeBeforeEnable = 1;  // seconds of real time
    engine::Handle<engine::Object> waitAndEnable;

    void onStart() override;
    static void reflect(engine::Reflect<WaitAndEnable>& r);

private:
    engine::Routine reveal();
};

}  // namespace vorsilt
