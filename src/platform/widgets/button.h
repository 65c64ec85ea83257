#pragma once
// A button: a click (finger down and up over it) invokes onClick. Its state tints its
// target image: normal, pressed while held, disabled when not interactable (a
// non-interactable button ignores presses).
#include "platform/event.h"
#include "platform/reflect.h"
#include "platform/widgets/selectable.h"

namespace engine {

class Button : public Selectable {
public:
    Event onClick;

    // Clicks it as a finger would (tests, keyboard shortcuts). Nothing happens unless it
    // is active, enabled and interactable (its groups included).
    void press();

    void onPointerClick(const PointerEvent& e) override;
    static void reflect(Reflect<Button>& r);
};

}  // namespace engine
