/*
 * Turns pointer positions into a value and the value into anchors for the fill and the handle.
 * Presses and drags go through valueAt to set, which clamps, redraws and then notifies;
 * onLateFrame repeats the clamping and drawing for fields written directly. Both directions of
 * conversion pass through a 0 to 1 fraction that is flipped for the reversed directions, so they
 * must stay in agreement.
 */
#include "platform/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/notify.h"

namespace engine {

void Codec<SliderDirection>::read(const json& j, SliderDirection& v, LoadContext& ctx, const std::string& path) {
    static const char* const names[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
    readEnumName(j, v, names, ctx, path, "a slider direction");
}

void Slider::reflect(Reflect<Slider>& r) {
    r.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::value)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged);
    reflectSelectable(r);
    r.method("setValue", &Slider::setValue).method("setValueWithoutNotify", &Slider::setValueWithoutNotify);
}
VORSILT_REGISTER(Slider);

namespace {

bool vertical(SliderDirection d) { return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

}  // namespace

float Slider::clampValue(float v) const {
    // NaN would pass through the clamp and, being unequal to itself, count as a change on every
    // call.
    if (!std::isfinite(v)) v = minValue;
    // minValue may be the larger of the two, and clamp needs its limits in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also holds for a range that runs downwards: from 10 to 0, the value 2.5 gives -7.5 / -10 =
    // 0.75.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::setValue(float v) { set(v, true); }

void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::set(float v, bool notify) {
    v = clampValue(v);
    bool changed = v != value;
    value = v;
    // Done even when the value is unchanged, and before listeners run, so they find the fill and
    // handle already in place.
    updateVisuals();
    if (!changed || !notify) return;
    notifyValue(*this, onValueChanged, valueListeners, v);
}

float Slider::valueAt(Vec2 p) const {
    // The handle's (or fill's) parent is the track it moves along.
    const Object* area = &object();
    if (const RectTransform* h = handleRect.get(); h && h->object().parent()) area = h->object().parent();
    else if (const RectTransform* f = fillRect.get(); f && f->object().parent()) area = f->object().parent();
    // The handle's parent is preferred, then the fill's, then the slider's own rectangle. It is
    // measured in screen pixels to match the pointer position.
    Rect r = screenRectOf(*area);
    float t = 0;
    if (vertical(direction)) t = r.height > 0 ? (p.y - r.y) / r.height : 0;
    else t = r.width > 0 ? (p.x - r.x) / r.width : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    // A point a quarter of the way from the left gives 0.25, which is 0.75 for RightToLeft.
    if (reversed(direction)) t = 1 - t;
    return minValue + (maxValue - minValue) * t;
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    int axis = vertical(direction) ? 1 : 0;
    bool rev = reversed(direction);
    auto setAxis = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    // At 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed. Only the anchors along the
    // slider's axis are written; the cross axis keeps its own layout.
    if (RectTransform* f = fillRect.get()) {
        setAxis(f->anchorMin, rev ? 1 - t : 0);
        setAxis(f->anchorMax, rev ? 1 : t);
    }
    if (RectTransform* h = handleRect.get()) {
        float at = rev ? 1 - t : t;
        setAxis(h->anchorMin, at);
        setAxis(h->anchorMax, at);
    }
}

void Slider::onCreate() {
    // Corrects a loaded value without telling listeners.
    value = clampValue(value);
    updateVisuals();
}

void Slider::onLateFrame() {
    Selectable::onLateFrame();
    // Content or code may have written the settings directly.
    float v = clampValue(value);
    // Assigned directly, so this correction stays silent too; only set notifies.
    if (v != value) value = v;
    updateVisuals();
}

void Slider::onPointerDown(const PointerEvent& e) {
    // The base class records the press for the tint; the value then jumps to the pressed point
    // without waiting for a drag.
    Selectable::onPointerDown(e);
    if (live()) setValue(valueAt(e.position));
}

void Slider::onBeginDrag(const PointerEvent& e) { onDrag(e); }

void Slider::onDrag(const PointerEvent& e) {
    // Checked on each event, so a slider disabled in the middle of a drag stops following the
    // finger.
    if (live()) setValue(valueAt(e.position));
}

}  // namespace engine
