#pragma once
// The sensitivity slider: shows the stored finger-to-ship multiplier times ten and
// stores its value a tenth of what it shows.
#include "platform/handle.h"
#include "platform/object.h"
#include "run/ship_movement.h"

namespace engine {
template <class T> class Reflect;
class Slider;
}

namespace vorsilt {

class InputScalingSlider : public engine::Component {
public:
    // Written when the record has none, and shown then (x 10): the ship's own default, so
    // a first run steers as the slider says.
    static constexpr float kDefaultScaling = ShipMovement::kDefaultInputScaling;
    static constexpr float kDefaultSlider = kDefaultScaling * 10;

    // Bound to the slider's change in content.
    void valueChanged(float value);

    static void reflect(engine::Reflect<InputScalingSlider>& r);
    void onCreate() override;
};

}  // namespace vorsilt
