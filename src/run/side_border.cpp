/*
 * Colours one border object in answer to enemy hits. The state is static, so callers need no
 * instance; onStart points it at the border in the scene, and until then colour changes have
 * nothing to paint. Up to the threshold a hit pulls the border toward a darker shade of its own
 * colour. Past it, hits enable the combo manager and mix in black instead.
 */
#include "run/side_border.h"

#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/image.h"
#include "run/combo_manager.h"
#include "run/tags.h"

namespace vorsilt {
namespace {

// Looks for the sprite before the image, as SetColor does, so the colour read is the one last
// painted.
engine::Color borderColor() {
    engine::Object* o = SideBorder::thisOne.get();
    if (!o) return engine::Color::white();
    if (auto* s = o->getComponent<engine::SpriteRenderer>()) return s->color;
    if (auto* i = o->getComponent<engine::Image>()) return i->color;
    return engine::Color::white();
}

// Hits past the threshold come often and scenes hold thousands of bullets, so the manager
// is looked up by name once per scene rather than once per hit.
engine::Handle<ComboManager> g_manager;

// The cached manager counts only while it is in this world, active and still under the expected
// name. A failed search leaves the cache empty, so the next call searches again.
ComboManager* comboManager(engine::World& w) {
    if (ComboManager* m = g_manager.get())
        if (&m->object().world() == &w && m->object().activeInHierarchy() && m->name() == names::GameManager) return m;
    engine::Object* gm = w.find(names::GameManager);
    ComboManager* m = gm ? gm->getComponent<ComboManager>() : nullptr;
    g_manager = m;
    return m;
}

// Without a world the step is 0, which leaves a blend at its starting colour.
float frameDelta() {
    engine::World* w = engine::World::current();
    return w ? w->time().deltaTime : 0.0f;
}

}  // namespace

void SideBorder::resetStatics() {
    comboValue = 0;
    pointsForCombo = 120;
    changeSpeed = 0;
    borderMultiplier = 0;
    enemyHitColor = engine::Color::clear();
    thisOne.reset();
    animator.reset();
    currentColor = engine::Color::clear();
    newColor = engine::Color::clear();
    g_manager.reset();
}

void SideBorder::onStart() {
    animator = animatorPublic;
    // Must precede SetColor, which paints through this handle.
    thisOne = &object();
    comboValue = 0;
    changeSpeed = rateOfColorChange;
    SetColor(engine::Color::white());
    // The integer division drops the remainder: 120 / 100 is 1, giving 0.01 per combo point, and
    // 250 gives 0.02. A threshold below 100 gives 0, so the combo then does not darken the border.
    borderMultiplier = static_cast<float>(pointsForCombo / 100) * 0.01f;
}

void SideBorder::SetColor(engine::Color c) {
    engine::Object* o = thisOne.get();
    if (!o) return;
    if (auto* s = o->getComponent<engine::SpriteRenderer>()) s->color = c;
    else if (auto* i = o->getComponent<engine::Image>()) i->color = c;
}

void SideBorder::AdjustSideBorderColor(engine::Color c) {
    enemyHitColor = c;
    if (comboValue <= 9) currentColor = engine::Color::white();
    // The threshold itself does not count: with 120, a combo of 121 is the first to enable the
    // manager.
    if (comboValue > pointsForCombo) {
        // Enemies report hits whether or not the run has a combo manager or a border.
        if (engine::World* w = engine::World::current())
            if (ComboManager* manager = comboManager(*w)) manager->setEnabled(true);
        SetColor(engine::lerp(currentColor, engine::Color::black(), 2 * frameDelta()));
        return;
    }
    if (engine::Animator* a = animator.get()) a->setBool("Combo", false);
    currentColor = borderColor();
    engine::Hsv hsv = engine::rgbToHsv(c);
    // Only brightness is replaced; hue and saturation stay those of the hit. At 0.01 per point, a
    // combo of 50 gives 0.8 - 0.5 = 0.3.
    hsv.v = 0.8f - borderMultiplier * static_cast<float>(comboValue);
    newColor = engine::hsvToRgb(hsv);
    // Each hit covers only part of the way from the colour on screen, 1/30 at rate 2 and 60 frames
    // a second, so the shade builds up over many hits.
    SetColor(engine::lerp(currentColor, newColor, frameDelta() * changeSpeed));
}

void SideBorder::reflect(engine::Reflect<SideBorder>& r) {
    r.field("animatorPublic", &SideBorder::animatorPublic).field("rateOfColorChange", &SideBorder::rateOfColorChange);
}

VORSILT_REGISTER(SideBorder);
VORSILT_SHARED_RESET(&SideBorder::resetStatics);

}  // namespace vorsilt
