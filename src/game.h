#pragma once
// Boots the game's content into a world: resources, templates, scenes, physics layers.
#include <string>
#include <vector>

namespace engine {
class World;
class Content;
}  // namespace engine

namespace vorsilt {

// The content folder shipped with the game (overridable on the command line).
std::string defaultContentDir();

// Reads every content file under `dir`, installs it into `world` and builds every scene
// once without running it. On any error the errors are listed (file and JSON path each)
// and false is returned: the game does not start on broken content.
bool loadGameContent(engine::World& world, engine::Content& content, const std::string& dir,
                     std::vector<std::string>& errors);

// The first scene the game opens.
inline constexpr const char* kFirstScene = "sc_Intro";

}  // namespace vorsilt
