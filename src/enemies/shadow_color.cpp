/*
 * Samples the sprite's colour once at start and writes it back every frame. The colour field is
 * public, so assigning it later changes the colour being held.
 */
#include "enemies/shadow_color.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void ShadowColor::reflect(engine::Reflect<ShadowColor>&) {}

void ShadowColor::onStart() {
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) color = sprite->color;
}

void ShadowColor::onFrame() {
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) sprite->color = color;
}

VORSILT_REGISTER(ShadowColor);

}  // namespace vorsilt
