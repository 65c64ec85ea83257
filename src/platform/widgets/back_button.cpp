#include "platform/widgets/back_button.h"

#include <vector>

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"

namespace engine {

VORSILT_REGISTER(BackButton);

namespace {

// Pre-order walk, as the screen is drawn: the last pressable mark is the one on top.
void lastPressable(Object& o, Button*& found) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    if (const auto* mark = o.getComponent<BackButton>(); mark && mark->enabled())
        if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled() && b->isInteractable()) found = b;
    for (Object* c : o.children()) lastPressable(*c, found);
}

}  // namespace

bool pressBack(World& world) {
    std::vector<Canvas*> canvases;  // only on a key press, not every frame
    Canvas::rootCanvases(world, canvases);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Button* found = nullptr;
        lastPressable((*it)->object(), found);
        if (found) {
            found->press();
            return true;
        }
    }
    return false;
}

}  // namespace engine
