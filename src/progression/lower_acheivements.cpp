/*
 * The animator's "Show" flag is the single record of whether the list is unfolded, and the
 * header's label is set from it. Creation finds both parts and folds the list, enabling may unfold
 * it, and the button flips it.
 */
#include "progression/lower_acheivements.h"

#include "platform/animation.h"
#include "platform/reflect.h"
#include "platform/render_model.h"

namespace vorsilt {

namespace {
constexpr const char* kShow = "Show";
constexpr const char* kCollapsed = "Missions";
constexpr const char* kExpanded = "Missions :";
}  // namespace

void lowerAcheivements::onCreate() {
    if (engine::Object* label = object().findChild("text")) text = label->getComponent<engine::Text>();
    // missionsText must be assigned and carry an animator by now, because both are used right
    // here.
    anim = missionsText->getComponent<engine::Animator>();
    anim->setBool(kShow, false);
}

void lowerAcheivements::onEnable() {
    if (!anim || !text) return;
    // A player opening the panel comes to see the missions: unfold them each time.
    if (startShown) anim->setBool(kShow, true);
    text->setText(anim->getBool(kShow) ? kExpanded : kCollapsed);
}

void lowerAcheivements::EnableOrDisable() {
    // Read before the flip, so it holds the old state: true means the list is now folding and the
    // label becomes "Missions".
    const bool shown = anim->getBool(kShow);
    anim->setBool(kShow, !shown);
    text->setText(shown ? kCollapsed : kExpanded);
}

void lowerAcheivements::reflect(engine::Reflect<lowerAcheivements>& r) {
    r.field("missionsText", &lowerAcheivements::missionsText)
        .field("startShown", &lowerAcheivements::startShown)
        .method("EnableOrDisable", &lowerAcheivements::EnableOrDisable);
}

VORSILT_REGISTER(lowerAcheivements);

}  // namespace vorsilt
