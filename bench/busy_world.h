#pragma once
// The busy game frame the renderer benchmark and the web page's benchmark both measure:
// N live bullets (sprite, circle collider, body, a mover that replaces those leaving the
// view, as the game's are destroyed at the edge and shot again), a camera and a text.
// Bullets flying up are the player's and those flying down the enemies', on the game's
// layers with the game's contacts (content/physics.json): bullets never touch bullets.
#include "platform/art.h"
#include "platform/scene.h"

namespace bench {

// A round, shaded dot: a texture with real alpha edges, as bullets have ("bench_dot").
engine::SpriteArt dotArt();

inline constexpr float kBusyOrtho = 8;  // the camera's half height in world units

// Fills an empty world: the camera, `bullets` seeded bullets and the score text.
void buildBusyWorld(engine::World& world, int bullets);

}  // namespace bench
