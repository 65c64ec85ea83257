#include "platform/widgets/button.h"

#include "platform/scene.h"
#include "platform/widgets/canvas_group.h"

namespace engine {

void Button::reflect(Reflect<Button>& r) {
    r.field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("targetGraphic", &Button::targetGraphic)
        .method("press", &Button::press);
}
VORSILT_REGISTER(Button);

Image* Button::graphic() const {
    if (Image* g = targetGraphic.get()) return g;
    return getComponent<Image>();
}

bool Button::isInteractable() const { return interactable && groupStateOf(object()).interactable; }

void Button::press() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    world().guarded(*this, kEventCall, [&] { onClick.invoke(); });
}

void Button::onPointerDown(const PointerEvent&) { pressed_ = isInteractable(); }

void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::onEnable() { onLateFrame(); }

void Button::onDisable() {
    pressed_ = false;
    if (Image* g = graphic()) g->tint = normalColor;
}

void Button::onLateFrame() {
    Image* g = graphic();
    if (!g) return;
    g->tint = !isInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

}  // namespace engine
