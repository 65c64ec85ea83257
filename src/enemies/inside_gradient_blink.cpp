/*
 * At start a component with a sprite renderer launches one endless routine, which writes a colour
 * from the table, sleeps for blinkDelay and moves on to the next. Without a renderer it logs once
 * and starts nothing.
 */
#include "enemies/inside_gradient_blink.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

// The fourth passes a channel of 255 to the renderer as it is.
const engine::Color InsideGradientBlink::kColors[kColorCount] = {
    {1, 0, 0, 1}, {0, 1, 1, 1}, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}, {255, 0, 255, 1}, {0, 0, 1, 1}, {1, 0, 1, 1},
};

void InsideGradientBlink::reflect(engine::Reflect<InsideGradientBlink>& r) {
    r.field("blinkDelay", &InsideGradientBlink::blinkDelay);
}

void InsideGradientBlink::onStart() {
    if (!getComponent<engine::SpriteRenderer>()) {
        engine::logLine("InsideGradientBlink on '" + object().path() + "': no SpriteRenderer; it does not blink");
        return;
    }
    startRoutine(Blink());
}

engine::Routine InsideGradientBlink::Blink() {
    // The index wraps from 5 back to 0, so it stays inside the table.
    for (int i = 0;; i = (i + 1) % kColorCount) {
        // Looked up again at each step, because the renderer may have gone while the routine
        // slept.
        if (auto* sprite = getComponent<engine::SpriteRenderer>()) sprite->color = kColors[i];
        // The loop has no exit, so this wait is what hands control back to the engine.
        co_await engine::wait(blinkDelay);
    }
}

VORSILT_REGISTER(InsideGradientBlink);

}  // namespace vorsilt
