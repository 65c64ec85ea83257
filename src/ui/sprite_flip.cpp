/*
 * Compares the grey of the main camera's background with one half each frame and shows the
 * matching picture, assigning the name only when it differs.
 */
#include "ui/sprite_flip.h"

#include "platform/camera.h"
#include "platform/reflect.h"
#include "ui/own_component.h"

namespace vorsilt {

namespace {
// The perceived grey of a colour, as the eye weighs the channels.
float greyLevel(engine::Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
}  // namespace

void SpriteFlip::onFrame() {
    engine::Camera& cam = engine::Handle<engine::Camera>(engine::Camera::main(world())).deref();
    auto& sprite = ownComponent<engine::SpriteRenderer>(*this);
    // Exactly 0.5 counts as dark. Pure green weighs 0.587 and picks original; pure red weighs
    // 0.299 and picks invert.
    const engine::SpriteRef& want = greyLevel(cam.backgroundColor) > 0.5f ? original : invert;
    if (sprite.sprite.name != want.name) sprite.sprite.name = want.name;
}

void SpriteFlip::reflect(engine::Reflect<SpriteFlip>& r) {
    r.field("original", &SpriteFlip::original).field("invert", &SpriteFlip::invert);
}

VORSILT_REGISTER(SpriteFlip);

}  // namespace vorsilt
