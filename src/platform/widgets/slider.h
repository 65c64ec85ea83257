#pragma once
// A value between minValue and maxValue picked by dragging along the slider's rectangle.
// Its fill (stretched from the start to the value) and handle (placed at the value) are
// ordinary child rectangles, so drawing needs nothing of its own.
//
//   slider.onValueChanged      content calls; "dynamic": true ones receive the new float
//   slider.valueListeners.add([](float v) { ... });
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/widgets/listeners.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/selectable.h"

namespace engine {

enum class SliderDirection : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct Codec<SliderDirection> {
    static const char* kind() { return "slider direction"; }
    // "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom".
    static void read(const json& j, SliderDirection& v, LoadContext& ctx, const std::string& path);
};

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;  // kept within minValue..maxValue (rounded when wholeNumbers)
    SliderDirection direction = SliderDirection::LeftToRight;
    Handle<RectTransform> fillRect;    // anchored from the start to the value
    Handle<RectTransform> handleRect;  // anchored at the value
    Event onValueChanged;              // invoked with the new value
    Listeners<float> valueListeners;

    float getValue() const { return value; }
    void setValue(float v);  // fires when the value changes
    void setValueWithoutNotify(float v);
    float normalizedValue() const;  // 0..1 between min and max
    void setNormalizedValue(float t);
    // The value a screen point along the slider stands for.
    float valueAt(Vec2 screenPixels) const;

    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    bool wantsDrag() const override { return true; }
    void onCreate() override;
    void onLateFrame() override;
    static void reflect(Reflect<Slider>& r);

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();
};

}  // namespace engine
