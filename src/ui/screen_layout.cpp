/*
 * On every late frame these components look at whether other objects are on view and set a colour,
 * a position or an active flag to match. They remember nothing between frames, so panels can be
 * opened or closed without notifying them.
 */
#include "ui/screen_layout.h"

#include "platform/reflect.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"

namespace vorsilt {

namespace {
// Asks about the whole hierarchy, so an active panel under a hidden parent does not count. A
// handle that yields no object counts as hidden.
bool onView(const engine::Handle<engine::Object>& h) {
    const engine::Object* o = h.get();
    return o && o->activeInHierarchy();
}
}  // namespace

void TabHighlight::reflect(engine::Reflect<TabHighlight>& r) {
    r.field("panel", &TabHighlight::panel)
        .field("activeColor", &TabHighlight::activeColor)
        .field("idleColor", &TabHighlight::idleColor);
}

void TabHighlight::onLateFrame() {
    if (auto* image = getComponent<engine::Image>()) image->color = onView(panel) ? activeColor : idleColor;
}

void CentreWhenAlone::reflect(engine::Reflect<CentreWhenAlone>& r) {
    r.field("partner", &CentreWhenAlone::partner)
        .field("pairedX", &CentreWhenAlone::pairedX)
        .field("aloneX", &CentreWhenAlone::aloneX);
}

void CentreWhenAlone::onLateFrame() {
    if (auto* rect = getComponent<engine::RectTransform>()) rect->anchoredPosition.x = onView(partner) ? pairedX : aloneX;
}

void KeepClearOfPanels::reflect(engine::Reflect<KeepClearOfPanels>& r) {
    r.field("decorations", &KeepClearOfPanels::decorations).field("panels", &KeepClearOfPanels::panels);
}

void KeepClearOfPanels::onLateFrame() {
    bool clear = true;
    for (const auto& p : panels) clear = clear && !onView(p);
    // Calls setActive only on a change. An empty panel list leaves the decorations shown.
    for (const auto& d : decorations)
        if (engine::Object* o = d.get(); o && o->activeSelf() != clear) o->setActive(clear);
}

VORSILT_REGISTER(TabHighlight);
VORSILT_REGISTER(CentreWhenAlone);
VORSILT_REGISTER(KeepClearOfPanels);

}  // namespace vorsilt
