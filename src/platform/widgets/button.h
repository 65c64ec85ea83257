#pragma once
// A button: a click (finger down and up over it) invokes onClick. Its state tints its
// target image: normal, pressed while held, disabled when not interactable.
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"

namespace engine {

class Button : public Component, public PointerHandler {
public:
    Event onClick;
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Handle<Image> targetGraphic;  // unset: the Image on the same object

    // Clicks it as a finger would (tests, keyboard shortcuts). Nothing happens unless it
    // is active, enabled and interactable (its groups included).
    void press();
    bool isInteractable() const;  // its own flag and its groups'
    bool isPressed() const { return pressed_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerClick(const PointerEvent& e) override;
    bool wantsPress() const override { return true; }

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;  // keeps the tint in step with the state
    static void reflect(Reflect<Button>& r);

private:
    Image* graphic() const;
    bool pressed_ = false;
};

}  // namespace engine
