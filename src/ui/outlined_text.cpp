/*
 * Moves a text toward a point chosen once, at creation, and destroys the object when its renderer
 * is found disabled. The outline colour is settled at creation too, so a later change of
 * background, camera or moveTopRight does not reach a text already on its way.
 */
#include "ui/outlined_text.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "progression/background_manager.h"
#include "ui/own_component.h"

namespace vorsilt {

void OutlinedText::onCreate() {
    auto& text = ownComponent<engine::Text>(*this);
    if (text.outlineColor == engine::Color::white() || text.outlineColor == engine::Color::black())
        text.outlineColor = BackgroundManager::GetInvertColor();
    if (moveTopRight) {
        engine::Camera& cam = engine::Handle<engine::Camera>(engine::Camera::main(world())).deref();
        const int w = cam.pixelWidth(), h = cam.pixelHeight();
        // A tenth in from the far edges: 1080 by 1920 pixels gives (972, 1728).
        engine::Vec3 corner{static_cast<float>(w - w / 10), static_cast<float>(h - h / 10), 0};
        MoveLocation = cam.screenToWorldPoint(corner).xy();
    } else {
        const engine::Vec3 p = object().position();
        // An x of 3 heads for 0 and an x of -3 for 6, both 20 units lower.
        MoveLocation = {std::fabs(p.x) - p.x, p.y - 20};
    }
}

void OutlinedText::onFrame() {
    engine::Object& o = object();
    const engine::Vec3 p = o.position();
    const engine::Vec2 next = engine::moveTowards(p.xy(), MoveLocation, speed * time().deltaTime);
    o.setPosition({next.x, next.y, p.z});
    // The renderer of a text is the text itself; a mesh stands in where there is no text.
    const engine::Component* renderer = getComponent<engine::Text>();
    if (!renderer) renderer = getComponent<engine::MeshRenderer>();
    // With neither kind of renderer present, the object is not destroyed here.
    if (renderer && !renderer->enabled()) world().destroy(o);
}

void OutlinedText::reflect(engine::Reflect<OutlinedText>& r) {
    r.field("moveTopRight", &OutlinedText::moveTopRight).field("speed", &OutlinedText::speed);
}

VORSILT_REGISTER(OutlinedText);

}  // namespace vorsilt
