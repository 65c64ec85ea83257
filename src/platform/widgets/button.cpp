/*
 * Sends pointer clicks and scripted presses down one path: press() stops unless live(), then
 * invokes onClick inside the world's guarded call.
 */
#include "platform/widgets/button.h"

#include "platform/scene.h"

namespace engine {

void Button::reflect(Reflect<Button>& r) {
    r.field("onClick", &Button::onClick);
    reflectSelectable(r);
    r.method("press", &Button::press);
}
VORSILT_REGISTER(Button);

void Button::press() {
    if (!live()) return;
    world().guarded(*this, kEventCall, [&] { onClick.invoke(); });
}

void Button::onPointerClick(const PointerEvent&) { press(); }

}  // namespace engine
