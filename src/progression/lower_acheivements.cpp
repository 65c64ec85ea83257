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
    anim = missionsText->getComponent<engine::Animator>();
    anim->setBool(kShow, false);
}

void lowerAcheivements::onEnable() {
    // An animator switched off and on starts collapsed again; keep the label with it.
    if (anim && text && !anim->getBool(kShow)) text->setText(kCollapsed);
}

void lowerAcheivements::EnableOrDisable() {
    const bool shown = anim->getBool(kShow);
    anim->setBool(kShow, !shown);
    text->setText(shown ? kCollapsed : kExpanded);
}

void lowerAcheivements::reflect(engine::Reflect<lowerAcheivements>& r) {
    r.field("missionsText", &lowerAcheivements::missionsText)
        .method("EnableOrDisable", &lowerAcheivements::EnableOrDisable);
}

VORSILT_REGISTER(lowerAcheivements);

}  // namespace vorsilt
