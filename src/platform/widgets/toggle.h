#pragma once
// An on/off switch. A click flips it; its `graphic` (a checkmark image, say) is shown
// while it is on. Toggles in one ToggleGroup are exclusive: switching one on switches
// the others off (page indicators, tab strips).
//
//   toggle.onValueChanged      content calls; "dynamic": true ones receive the new bool
//   toggle.valueListeners.add([](bool on) { ... });   code that wants the value
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/widgets/listeners.h"
#include "platform/widgets/selectable.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;  // false: the last toggle on cannot be clicked off

    // Toggles that name this group, in the order they joined.
    const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }
    bool anyTogglesOn() const;
    Toggle* firstActiveToggle() const;  // the one on, or nullptr
    void setAllTogglesOff();            // fires each one that changes

    // Kept by the toggles themselves.
    void registerToggle(Toggle& t);
    void unregisterToggle(Toggle& t);
    void notifyToggleOn(Toggle& t);  // switches the others off

    static void reflect(Reflect<ToggleGroup>& r);

private:
    std::vector<Handle<Toggle>> toggles_;
};

class Toggle : public Selectable {
public:
    bool isOn = true;
    Handle<Object> graphic;      // shown while on
    Handle<ToggleGroup> group;   // optional
    Event onValueChanged;        // invoked with the new state
    Listeners<bool> valueListeners;

    bool getIsOn() const { return isOn; }
    // Fires onValueChanged and the listeners when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void flip() { setIsOn(!isOn); }
    // Moves it into another group (nullptr: none).
    void setGroup(ToggleGroup* g);

    void onPointerClick(const PointerEvent& e) override;
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
    static void reflect(Reflect<Toggle>& r);

private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    void showGraphic();
    Handle<ToggleGroup> joined_;  // the group it registered with
};

}  // namespace engine
