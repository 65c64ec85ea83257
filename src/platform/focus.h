#pragma once
// What every front end does when the player leaves (the window loses focus, the page is
// hidden, the app goes to the background) and comes back, so each one behaves the same.
#include <functional>

namespace engine {

class Mixer;
class World;

// The caller has lifted every finger and released every key already. The app reads
// unfocused; one frame of no time lets the game see the lift (and pause itself, as it
// does when the player lets go) and `present` shows it; the record is committed and made
// durable; the sound stops. Game time then stands still until focusRegained().
void focusLost(World& world, Mixer& mixer, const std::function<void()>& present);
// The app reads focused and the sound goes on. The caller restarts its frame clock so
// the time away never reaches the game.
void focusRegained(World& world, Mixer& mixer);
// Commits and makes durable whatever the record holds; a failure is logged.
void commitRecord(World& world);

}  // namespace engine
