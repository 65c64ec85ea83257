#pragma once
// What test automation may read of a running game, gathered only when asked:
//   {scene, frame, gameTime, paused, focused, buttons: [{text, x, y}], record: {key: value}}
// `paused` is true while game time stands still (the game's pause, or the app without
// focus). `buttons` are the buttons a finger could press now: active, enabled,
// interactable and on top at their centre; `text` is the first label below each, and x, y
// its centre as `toPoints` maps game pixels (a page's CSS pixels, say). `record` holds
// every stored key with its number or text.
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace engine {

class World;

using PointMapper = std::function<Vec2(Vec2 pixels)>;
nlohmann::json automationState(World& world, const PointMapper& toPoints);
// Where the first active object of that name is on the screen, {x, y} mapped as above
// (an interface object's centre, else its position through the main camera); null when
// there is none.
nlohmann::json automationWhere(World& world, std::string_view name, const PointMapper& toPoints);

}  // namespace engine
