#pragma once
// The bomb warning flash on an interface sprite: contrast colour (from a camera's
// background) and red in turn. It never shrinks.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "powerups/flash_rhythm.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class bombflashUI : public engine::Component {
public:
    float startSwitch = 0.5f;
    float Timer = 0;
    engine::Handle<engine::Camera> camera;  // the main camera when unset

    // Black on a bright background (HSV value above 0.5), white otherwise.
    static engine::Color contrastFor(engine::Color background);

    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;
    static void reflect(engine::Reflect<bombflashUI>& r);

private:
    void paint(engine::Color c);
    engine::Color* colour();
    FlashRhythm rhythm_;
};

}  // namespace vorsilt
