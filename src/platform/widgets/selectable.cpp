/*
 * Records whether a pointer is holding the widget and turns that, together with the interactable
 * state, into its image's tint. The tint is worked out afresh every late frame, so a change in a
 * parent group shows without any notification.
 */
#include "platform/widgets/selectable.h"

#include "platform/widgets/canvas_group.h"

namespace engine {

Image* Selectable::graphic() const {
    if (Image* g = targetGraphic.get()) return g;
    return getComponent<Image>();
}

bool Selectable::isInteractable() const { return interactable && groupStateOf(object()).interactable; }

void Selectable::setInteractable(bool on) {
    interactable = on;
    // Ends a press in progress, so switching the widget back on does not show it as held.
    if (!on) pressed_ = false;
    refreshTint();
}

void Selectable::onPointerDown(const PointerEvent&) { pressed_ = live(); }

void Selectable::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Selectable::onEnable() {
    pressed_ = false;  // also for a copy of a held widget
    refreshTint();
}

void Selectable::onDisable() {
    pressed_ = false;
    if (Image* g = graphic()) g->tint = normalColor;
}

void Selectable::onLateFrame() { refreshTint(); }

void Selectable::refreshTint() {
    Image* g = graphic();
    if (!g) return;
    // Disabled wins over pressed, since a group can be switched off during a press.
    g->tint = !isInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

}  // namespace engine
