/*
 * Advances the shared flash rhythm once a frame and paints the contrast colour whenever its timer
 * has run out; the late pass then paints red once a wait has ended. Both go through one colour
 * pointer, so an interface image and a plain sprite behave alike, and an object with neither shows
 * nothing.
 */
#include "powerups/bombflash_ui.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/image.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

engine::Color bombflashUI::contrastFor(engine::Color background) {
    // The largest channel is the HSV value: pure blue gives 1 and so black, while exactly 0.5
    // still gives white.
    const float value = std::max({background.r, background.g, background.b});
    return value > 0.5f ? engine::Color::black() : engine::Color::white();
}

void bombflashUI::reflect(engine::Reflect<bombflashUI>& r) {
    r.field("startSwitch", &bombflashUI::startSwitch).field("camera", &bombflashUI::camera);
}

void bombflashUI::onStart() {
    if (camera.isNull()) camera = engine::Camera::main(world());
    if (!camera) engine::logLine("bombflashUI on '" + object().path() + "': no camera; the flash uses white");
}

engine::Color* bombflashUI::colour() {
    // An interface image, or a plain sprite.
    if (auto* image = getComponent<engine::Image>()) return &image->color;
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) return &sprite->color;
    return nullptr;
}

void bombflashUI::paint(engine::Color c) {
    if (engine::Color* shown = colour()) rhythm_.show(*shown, c, ComfortSettings::reduceFlashing);
}

void bombflashUI::onFrame() {
    const engine::Time& t = time();
    if (rhythm_.frame(Timer, t.deltaTime, t.time, startSwitch)) {
        const engine::Camera* cam = camera.get();
        paint(cam ? contrastFor(cam->backgroundColor) : engine::Color::white());
    }
    // Runs after the paint above, so a target set in this frame already starts to move the colour.
    if (ComfortSettings::reduceFlashing)
        if (engine::Color* shown = colour()) rhythm_.glide(*shown, t.deltaTime);
}

void bombflashUI::onLateFrame() {
    if (rhythm_.late(Timer, time().time, startSwitch)) paint(engine::Color::red());
}

VORSILT_REGISTER(bombflashUI);

}  // namespace vorsilt
