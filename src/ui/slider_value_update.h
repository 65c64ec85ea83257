#pragma once
// The number beside the sensitivity slider: the multiplier it stands for, one decimal.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Slider;
class Text;
}

namespace vorsilt {

class SliderValueUpdate : public engine::Component {
public:
    engine::Handle<engine::Text> text;      // unset: the text on this object
    engine::Handle<engine::Slider> slider;  // unset: the value passed in is shown

    // Bound to the slider's change in content.
    void UpdateSliderValue(float value);
    // A tenth of `sliderValue` with exactly one decimal place: 15 -> "1.5".
    static std::string format(float sliderValue);

    static void reflect(engine::Reflect<SliderValueUpdate>& r);
    void onCreate() override;

private:
    void show(float value);
};

}  // namespace vorsilt
