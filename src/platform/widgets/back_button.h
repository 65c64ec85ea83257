#pragma once
// The way back from a screen: marks the Button on its object as what the back key
// (Escape on the desktop, the back key on Android) presses while that screen is the one on
// top. Close buttons of overlays, a panel's "Back", a tab's way to the tab before it.
//
// The topmost shown mark wins: the canvas sorted highest first, then, inside a canvas,
// the one drawn last (later in the hierarchy), just as a finger would find it. A mark whose
// button cannot be pressed (switched off, not interactable) is passed over.
#include "platform/object.h"

namespace engine {

class World;

class BackButton : public Component {};

// Presses the topmost pressable back button; false when no screen offers a way back.
bool pressBack(World& world);

}  // namespace engine
