#pragma once
// The sensitivity slider: shows the stored finger-to-ship multiplier times ten and
// stores its value a tenth of what it shows.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Slider;
}

namespace vorsilt {

class InputScalingSlider : public engine::Component {
public:
    static constexpr float kDefaultScaling = 1.5f;  // written when the record has none
    static constexpr float kDefaultSlider = 20;     // shown then

    // Bound to the slider's change in content.
    void valueChanged(float value);

    static void reflect(engine::Reflect<InputScalingSlider>& r);
    void onCreate() override;
};

}  // namespace vorsilt
