#pragma once
// A background that drifts toward white and now and then flickers back toward black.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class BlinkBackground : public engine::Component {
public:
    engine::Handle<engine::Camera> c;
    engine::Color thisColor;
    int blinkOccurance = 10;  // kept for content; the drift does not read it

    void onFrame() override;
    static void reflect(engine::Reflect<BlinkBackground>& r);
};

}  // namespace vorsilt
