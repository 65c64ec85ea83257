#include "ui/input_scaling_slider.h"

#include <cmath>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/store.h"
#include "platform/widgets/slider.h"
#include "run/keys.h"

namespace vorsilt {

void InputScalingSlider::reflect(engine::Reflect<InputScalingSlider>& r) {
    r.method("valueChanged", &InputScalingSlider::valueChanged);
}

// Setting the slider fires its change event, so with the event wired the shown value is
// stored straight back. A stored value beyond the slider's ends is pulled onto the nearer
// end by the slider and stored as that.
void InputScalingSlider::onCreate() {
    engine::Slider* slider = getComponent<engine::Slider>();
    engine::Store& s = store();
    const bool stored = s.hasKey(keys::InputScaling);
    if (!stored) s.setFloat(keys::InputScaling, kDefaultScaling);
    if (!slider) {
        engine::logLine(object().path() + ": InputScalingSlider: no Slider on this object");
        return;
    }
    slider->setValue(stored ? s.getFloat(keys::InputScaling) * 10.0f : kDefaultSlider);
}

void InputScalingSlider::valueChanged(float value) {
    // The ship multiplies every finger move by this; never hand it something unusable.
    if (!std::isfinite(value)) {
        engine::logLine(object().path() + ": InputScalingSlider: ignored a value that is not a number");
        return;
    }
    store().setFloat(keys::InputScaling, value * 0.1f);
}

VORSILT_REGISTER(InputScalingSlider);

}  // namespace vorsilt
