/*
 * Switches a toggle on or off, shows or hides its graphic to match, and lets a group turn the
 * others off when one goes on. State changes run through Toggle::set, which updates the toggle
 * first, then the group, then the listeners. A toggle's group field may be written directly, so
 * joined_ remembers where it is really registered, and set reconciles the two.
 */
#include "platform/widgets/toggle.h"

#include <algorithm>

#include "platform/widgets/notify.h"

namespace engine {

// ---- group ------------------------------------------------------------------------------

void ToggleGroup::reflect(Reflect<ToggleGroup>& r) { r.field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }
VORSILT_REGISTER(ToggleGroup);

void ToggleGroup::registerToggle(Toggle& t) {
    std::erase_if(toggles_, [](const Handle<Toggle>& h) { return !h; });
    for (const auto& h : toggles_)
        if (h.get() == &t) return;
    toggles_.push_back(&t);
}

void ToggleGroup::unregisterToggle(Toggle& t) {
    std::erase_if(toggles_, [&](const Handle<Toggle>& h) { return !h || h.get() == &t; });
}

bool ToggleGroup::anyTogglesOn() const { return firstActiveToggle() != nullptr; }

Toggle* ToggleGroup::firstActiveToggle() const {
    // A toggle that is on but inactive or disabled does not count, so it cannot make a newly
    // joined toggle give way.
    for (const auto& h : toggles_)
        if (Toggle* t = h.get(); t && t->isOn && t->isActiveAndEnabled()) return t;
    return nullptr;
}

void ToggleGroup::setAllTogglesOff() {
    bool keep = allowSwitchOff;
    allowSwitchOff = true;  // lets the last one go off too
    // A copy, because listeners called by setIsOn may add or remove toggles during the loop.
    std::vector<Handle<Toggle>> ts = toggles_;
    for (const auto& h : ts)
        if (Toggle* t = h.get()) t->setIsOn(false);
    allowSwitchOff = keep;
}

void ToggleGroup::notifyToggleOn(Toggle& on) {
    std::vector<Handle<Toggle>> ts = toggles_;  // a listener may change the group
    // Turning these off cannot come back here, since set calls the group only when switching on.
    // Their listeners are told even if the toggle that went on was set without notifying.
    for (const auto& h : ts)
        if (Toggle* t = h.get(); t && t != &on && t->isOn) t->setIsOn(false);
}

// ---- toggle -----------------------------------------------------------------------------

void Toggle::reflect(Reflect<Toggle>& r) {
    r.field("isOn", &Toggle::isOn)
        .field("graphic", &Toggle::graphic)
        .field("group", &Toggle::group)
        .field("onValueChanged", &Toggle::onValueChanged);
    reflectSelectable(r);
    r.method("setIsOn", &Toggle::setIsOn)
        .method("setIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify)
        .method("flip", &Toggle::flip);
}
VORSILT_REGISTER(Toggle);

void Toggle::setGroup(ToggleGroup* g) {
    if (ToggleGroup* old = joined_.get(); old && old != g) old->unregisterToggle(*this);
    // Both are stored before set can run below; if they differed, set would call setGroup again.
    group = g;
    joined_ = g;
    if (!g) return;
    g->registerToggle(*this);
    // Joining a group that already has one on: this one gives way.
    if (isOn && isActiveAndEnabled()) {
        Toggle* first = g->firstActiveToggle();
        if (first && first != this) set(false, false);
    }
}

void Toggle::onCreate() {
    joined_.reset();  // a copy has not joined anything yet
    if (ToggleGroup* g = group.get()) {
        joined_ = g;
        g->registerToggle(*this);
    }
    showGraphic();
}

void Toggle::onEnable() {
    Selectable::onEnable();
    // Another toggle may have been switched on while this one was disabled; this one then goes off
    // without notifying.
    if (ToggleGroup* g = group.get(); g && isOn) {
        Toggle* first = g->firstActiveToggle();
        if (first && first != this) set(false, false);
    }
    showGraphic();
}

void Toggle::onDestroy() {
    // Uses joined_ rather than group, which may have been reassigned since registration.
    if (ToggleGroup* g = joined_.get()) g->unregisterToggle(*this);
}

void Toggle::setIsOn(bool on) { set(on, true); }

void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::set(bool on, bool notify) {
    ToggleGroup* g = group.get();
    // Comes before the comparison with isOn, because joining a group can itself switch this toggle
    // off.
    if (g != joined_.get()) setGroup(g);
    if (on == isOn) return;
    isOn = on;
    showGraphic();
    // The others go off before this toggle's own listeners hear: with A on, switching on B tells
    // A's listeners false, then B's listeners true.
    if (on && g) g->notifyToggleOn(*this);
    if (!notify) return;
    notifyValue(*this, onValueChanged, valueListeners, on);
}

void Toggle::showGraphic() {
    if (Object* g = graphic.get(); g && g->activeSelf() != isOn) g->setActive(isOn);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!live()) return;
    // In a group that does not allow it, a click cannot switch the one toggle on off.
    if (ToggleGroup* g = group.get(); isOn && g && !g->allowSwitchOff) return;
    flip();
}

}  // namespace engine
