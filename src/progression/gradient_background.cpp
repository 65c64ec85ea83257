/*
 * Each frame reads the enemy-hit colour from SideBorder, turns it into a darker complement and
 * moves the picture part of the way there. The working colours are static, so all instances share
 * them.
 */
#include "progression/gradient_background.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/time.h"
#include "platform/widgets/image.h"
#include "run/side_border.h"

namespace vorsilt {

void GradientBackground::resetStatics() {
    startColor = currentColor = enemyColor = inverseColor = engine::Color::clear();
    thisOne = {};
}

engine::Color GradientBackground::FindCompliment(engine::Color c) {
    engine::Hsv hsv = engine::rgbToHsv(c);
    // Hue runs from 0 to 1, so half a turn is 0.5: 0.7 becomes 0.2 and 0.2 becomes 0.7, staying in
    // range.
    hsv.h = hsv.h > 0.5f ? hsv.h - 0.5f : hsv.h + 0.5f;
    hsv.v -= 0.3f;  // below zero simply reads as black
    return engine::hsvToRgb(hsv);
}

engine::Color* GradientBackground::picture() {
    if (auto* s = getComponent<engine::SpriteRenderer>()) return &s->color;
    if (auto* i = getComponent<engine::Image>()) return &i->color;
    return nullptr;
}

void GradientBackground::onCreate() {
    thisOne = &object();
    engine::Color* pic = picture();
    if (!pic) {
        engine::logLine(object().path() + ": GradientBackground needs a SpriteRenderer or an Image on its object");
        return;
    }
    startColor = *pic;
    inverseColor.a = startColor.a;
}

void GradientBackground::onFrame() {
    engine::Color* pic = picture();
    if (!pic) return;
    enemyColor = SideBorder::enemyHitColor;
    inverseColor = FindCompliment(enemyColor);
    // The complement comes back opaque; restoring the starting alpha keeps a translucent picture
    // translucent.
    inverseColor.a = startColor.a;
    // The blend starts from the present colour, so a frame of 0.02 s covers 2% of the remaining
    // distance and the drift slows as it nears the target. The clamp keeps a frame longer than a
    // second from overshooting.
    currentColor = *pic;
    *pic = engine::lerp(currentColor, inverseColor, std::clamp(time().deltaTime, 0.0f, 1.0f));
}

void GradientBackground::reflect(engine::Reflect<GradientBackground>&) {}

VORSILT_REGISTER(GradientBackground);
VORSILT_SHARED_RESET(&GradientBackground::resetStatics);

}  // namespace vorsilt
