#pragma once
// Boots the game's content into a world: resources, templates, scenes, physics layers; and
// starts a session of the game the one way every program that plays it does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace engine {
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

// How a session starts: the window, the page, the simulator and the replay checker all
// start the game through startGame, so they cannot drift apart. The defaults are the
// checker's: headless, a record in memory, the shipped content, no services.
struct StartOptions {
    // The seed and the record. The program opens the record its own way (SQLite on the
    // desktop, the browser's database in the page); a null one is a record in memory.
    engine::WorldConfig world;
    // Set when a record was meant to be kept but has nowhere to live (no home folder): the
    // session plays in memory, and the player is told so as for any record not kept.
    std::string noRecord;
    std::string platform = "headless";  // Application::platform, set before content reads it
    std::string contentDir = defaultContentDir();
    std::string scene;        // the scene the session opens, which must exist; empty: not checked
    bool checkBoard = false;  // check the board's unchecked entries before this world plays
    bool musicLater = false;  // the music is made after the first frame, not while loading
    bool reduceFlashing = false;  // as the Settings switch would: kept in the record
    // Installs the session's services, once the content and the scene are known good.
    std::function<void(engine::World&)> services;
};

struct StartedGame {
    enum class Failure { None, Content, Scene };
    std::unique_ptr<engine::World> world;  // null when the game did not start
    Failure failure = Failure::None;
    // Why it did not start: every content error (file and JSON path each), or the one line
    // naming the missing scene.
    std::vector<std::string> errors;
    // What the player is told about this session from its first frame (the record's notice).
    std::vector<std::string> notices;
    explicit operator bool() const { return world != nullptr; }
};

// Record, board check, world, platform, content, scene check, services, in that order. On
// broken content or a missing scene no world is left and nothing was installed.
StartedGame startGame(StartOptions options);

}  // namespace vorsilt
