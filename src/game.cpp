// The game's components live in src/run, src/enemies, src/powerups, src/progression and
// src/ui; each registers itself from its own file.
namespace vorsilt {
int gameLinked = 0;
}
