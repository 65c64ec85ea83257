/*
 * Each frame works in two phases: onFrame restores the colour sampled at start, then onLateFrame
 * mixes in red. Restoring first keeps the tint from building up from frame to frame.
 */
#include "enemies/shadowblink.h"

#include <algorithm>

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void shadowblink::reflect(engine::Reflect<shadowblink>& r) { r.field("blinkDelay", &shadowblink::blinkDelay); }

void shadowblink::onStart() {
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) original = sprite->color;
}

void shadowblink::onFrame() { Blink(); }

void shadowblink::Blink() {
    if (firstBlink_ < 0) firstBlink_ = time().time;
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) sprite->color = original;
}

void shadowblink::onLateFrame() {
    // With a blinkDelay of 0.15 the tint begins 0.075 s after the first blink.
    if (firstBlink_ < 0 || time().time < firstBlink_ + blinkDelay * 0.5) return;
    auto* sprite = getComponent<engine::SpriteRenderer>();
    if (!sprite) return;
    // Channels of 255 go to the renderer as they are.
    const engine::Color red{255, 0, 0, original.a};
    // A 0.02 s frame gives a fraction of 0.1, which takes a red channel of 1 to 26.4. The cap
    // stops frames longer than 0.2 s from overshooting red.
    sprite->color = engine::lerp(sprite->color, red, std::min(1.0f, kPullRate * time().deltaTime));
}

VORSILT_REGISTER(shadowblink);

}  // namespace vorsilt
