/*
 * Makes a sprite blink by switching its alpha between 0 and the colour it had at the start.
 * onStart must store that colour before it starts the routine, which restores from it after each
 * hidden half.
 */
#include "enemies/darter_shadow.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"

namespace vorsilt {

void DarterShadow::reflect(engine::Reflect<DarterShadow>&) {}

void DarterShadow::onStart() {
    sprite = getComponent<engine::SpriteRenderer>();
    if (!sprite) {
        engine::logLine("DarterShadow on '" + object().path() + "': no SpriteRenderer; it does not blink");
        return;
    }
    original = sprite->color;
    startRoutine(flash());
}

engine::Routine DarterShadow::flash() {
    for (int blink = 0; blink < 2; ++blink) {
        engine::Color hidden = sprite->color;
        hidden.a = 0;
        sprite->color = hidden;
        // Each pass is 0.15 s hidden and 0.15 s shown, so two passes take 0.6 s and end on the
        // original colour.
        co_await engine::wait(kBlink);
        sprite->color = original;
        co_await engine::wait(kBlink);
    }
}

VORSILT_REGISTER(DarterShadow);

}  // namespace vorsilt
