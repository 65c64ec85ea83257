/*
 * Converts between world units and screen pixels and picks the camera in charge. The point
 * conversions share one scale, pixels per unit, and measure from the object's position, which
 * lands at the middle of the screen. Screen size and position are read at each call, so a resize
 * or a shake takes effect at once.
 */
#include "platform/camera.h"

#include "platform/scene.h"

namespace engine {

void Camera::reflect(Reflect<Camera>& r) {
    r.field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth);
}
VORSILT_REGISTER(Camera);

int Camera::pixelWidth() const { return object().world().screen().width; }
int Camera::pixelHeight() const { return object().world().screen().height; }

float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

float Camera::pixelsPerUnit() const {
    // A zero or negative size becomes a tiny positive one, so the division stays finite.
    float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
    return static_cast<float>(pixelHeight()) / (2.0f * size);
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    Vec3 c = object().position();
    float ppu = pixelsPerUnit();
    // With the camera at x 1, a screen 540 wide and 60 pixels a unit, world x 3 lands at 270 + 2 *
    // 60 = 390.
    return {pixelWidth() * 0.5f + (w.x - c.x) * ppu, pixelHeight() * 0.5f + (w.y - c.y) * ppu, w.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec3 c = object().position();
    float ppu = pixelsPerUnit();
    return {c.x + (s.x - pixelWidth() * 0.5f) / ppu, c.y + (s.y - pixelHeight() * 0.5f) / ppu, s.z};
}

Vec2 Camera::worldToViewportPoint(Vec3 w) const {
    Vec3 s = worldToScreenPoint(w);
    float pw = static_cast<float>(pixelWidth()), ph = static_cast<float>(pixelHeight());
    return {pw > 0 ? s.x / pw : 0, ph > 0 ? s.y / ph : 0};
}

Rect Camera::viewRect() const {
    Vec3 c = object().position();
    float h = orthographicSize, w = orthographicSize * aspect();
    return {c.x - w, c.y - h, 2 * w, 2 * h};
}

Camera* Camera::main() {
    World* w = World::current();
    return w ? main(*w) : nullptr;
}

Camera* Camera::main(World& world) {
    // Game code asks every frame; a tagged camera that is still in place is the answer.
    static Handle<Camera> cached;
    if (Camera* c = cached.get()) {
        Object& o = c->object();
        // The handle outlives scene changes, so the conditions of the search below are checked
        // again, along with the world and scene.
        if (&o.world() == &world && &o.scene() == &world.scene() && o.activeInHierarchy() && !o.isDestroyed() &&
            c->enabled() && o.compareTag("MainCamera"))
            return c;
    }
    Camera* first = nullptr;
    for (const auto& o : world.scene().objects()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        Camera* c = o->getComponent<Camera>();
        if (!c || !c->enabled()) continue;
        if (o->compareTag("MainCamera")) {
            cached = c;
            return c;
        }
        // An untagged camera is not cached, so it gives way as soon as a tagged one appears.
        if (!first) first = c;
    }
    return first;
}

}  // namespace engine
