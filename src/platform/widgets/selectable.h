#pragma once
// What every pressable widget shares: the interactable flag (its own and its groups'),
// and the tint of its target image: normal, pressed while held, disabled.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"

namespace engine {

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Handle<Image> targetGraphic;  // unset: the Image on the same object

    bool isInteractable() const;  // its own flag and its groups'
    // Also a content method ("setInteractable"); the tint follows at once.
    void setInteractable(bool on);
    bool isPressed() const { return pressed_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    bool wantsPress() const override { return true; }

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;  // keeps the tint in step with the state

protected:
    // The settings every selectable lists, for a subclass's reflect.
    template <class T>
    static void reflectSelectable(Reflect<T>& r) {
        r.field("interactable", &Selectable::interactable)
            .field("normalColor", &Selectable::normalColor)
            .field("pressedColor", &Selectable::pressedColor)
            .field("disabledColor", &Selectable::disabledColor)
            .field("targetGraphic", &Selectable::targetGraphic);
        r.method("setInteractable", static_cast<void (T::*)(bool)>(&T::setInteractable));
    }
    Image* graphic() const;
    void refreshTint();
    // Is it taking input now: active, enabled and interactable?
    bool live() const { return isActiveAndEnabled() && isInteractable(); }

    bool pressed_ = false;
};

}  // namespace engine
