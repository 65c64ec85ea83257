#pragma once
// The scene's background colour and the contrast colour everything else reads.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class BackgroundManager : public engine::Component {
public:
    static inline engine::Color BGColor{0, 0, 0, 0};
    static void resetStatics();
    // Opaque black on a light background, opaque white on a dark one.
    static engine::Color GetInvertColor();

    // Left unset, the component drives the main camera.
    engine::Handle<engine::Camera> Camera;
    engine::Color startColor{0, 0, 0, 1};

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<BackgroundManager>& r);
};

}  // namespace vorsilt
