#pragma once
// The one place that fixes which game components run before which (their onStart,
// onFrame, onLateFrame and onPhysicsStep); everything not listed runs at 0, in creation
// order. Register a listed type with VORSILT_REGISTER_ORDERED(Type, order::Type).
namespace vorsilt::order {

// Run start: the gun resets the fire rate before the ship roster applies the chosen
// ship's values and starting grants, so a starting "Faster Fire" is kept.
inline constexpr int PlayerShooting = -200;
inline constexpr int PlayerShipManager = -100;

// Components that state time-scale requests, then the time manager that resolves them and
// copies the value to the engine, so a request made in a frame takes effect in that frame.
// Which request wins is the time manager's rules, not this order.
inline constexpr int ComboManager = 100;
inline constexpr int LossConditions = 110;
inline constexpr int PauseAndSettings = 120;
inline constexpr int TimeManager = 200;

}  // namespace vorsilt::order
