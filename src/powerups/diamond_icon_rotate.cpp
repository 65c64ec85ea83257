/*
 * Publishes the icon's animator and its world position as shared statics, so other code can aim at
 * the icon or animate it without finding it. Creation fills both, each frame refreshes the
 * position, and the registered reset clears them.
 */
#include "powerups/diamond_icon_rotate.h"

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/rect_transform.h"

namespace vorsilt {

void DiamondIconRotate::resetStatics() {
    thisOne = nullptr;
    position = {0, 0};
}

void DiamondIconRotate::reflect(engine::Reflect<DiamondIconRotate>&) {}

namespace {
engine::Vec2 worldPointOf(engine::Object& icon) {
    const auto* rect = icon.getComponent<engine::RectTransform>();
    const engine::Camera* cam = engine::Camera::main(icon.world());
    // Without a rectangle or a main camera, the object's own position serves instead.
    if (!rect || !cam) return icon.position().xy();
    const engine::Rect r = rect->screenRect();
    // Takes the rectangle's centre: x 100 with width 40 gives 120.
    return cam->screenToWorldPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0}).xy();
}
}  // namespace

void DiamondIconRotate::onCreate() {
    thisOne = getComponent<engine::Animator>();
    position = worldPointOf(object());
}

void DiamondIconRotate::onFrame() { position = worldPointOf(object()); }

void DiamondIconRotate::Animate() {
    if (engine::Animator* a = thisOne.get()) a->setTrigger("Collected");
}

VORSILT_REGISTER(DiamondIconRotate);
VORSILT_SHARED_RESET(&DiamondIconRotate::resetStatics);

}  // namespace vorsilt
