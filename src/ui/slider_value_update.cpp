#include "ui/slider_value_update.h"

#include <cmath>
#include <cstdio>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/widgets/slider.h"

namespace vorsilt {

void SliderValueUpdate::reflect(engine::Reflect<SliderValueUpdate>& r) {
    r.field("text", &SliderValueUpdate::text)
        .field("slider", &SliderValueUpdate::slider)
        .method("UpdateSliderValue", &SliderValueUpdate::UpdateSliderValue);
}

std::string SliderValueUpdate::format(float sliderValue) {
    const double v = static_cast<double>(sliderValue * 0.1f);
    if (std::isnan(v)) return "NaN";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s == "-0.0") s = "0.0";  // a value that rounds to nothing has no sign
    return s;
}

void SliderValueUpdate::onCreate() {
    if (text.isNull()) text = getComponent<engine::Text>();
    if (engine::Slider* s = slider.get()) show(s->value);
}

void SliderValueUpdate::UpdateSliderValue(float value) {
    if (engine::Slider* s = slider.get()) show(s->value);
    else if (slider.isNull()) show(value);
}

// A missing label (or a slider that has gone) leaves the screen as it is.
void SliderValueUpdate::show(float value) {
    if (engine::Text* t = text.get()) t->setText(format(value));
}

VORSILT_REGISTER(SliderValueUpdate);

}  // namespace vorsilt
