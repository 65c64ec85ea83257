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

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace vorsilt {

// What the simulator needs from the game: how to start a run, drive the finger, tell when
// a run has ended and describe it. The run core installs it (src/run/sim_driver.cpp).
class SimDriver {
public:
    virtual ~SimDriver() = default;
    // startRun, then frames until the run scene is up (beforeFrame, as the world's input
    // hook, presses the button). Never call it from inside a frame: use playFrame there.
    virtual void beginRun(engine::World& world, int runIndex) = 0;
    // Forgets the last run; the following beforeFrame calls press the start button. Runs
    // no frame, so the input hook may call it.
    virtual void startRun(engine::World& world, int runIndex) = 0;
    // Called before every frame: feed touches here.
    virtual void beforeFrame(engine::World& world) = 0;
    virtual bool runOver(engine::World& world) = 0;
    virtual void describeRun(engine::World& world, nlohmann::ordered_json& line) = 0;

    // The input hook of a window the bot plays in, run after run: starts a run on the first
    // call and whenever the last is over, then plays the frame.
    void playFrame(engine::World& world);
    int runsStarted() const { return runsStarted_; }

private:
    int runsStarted_ = 0;
};
using SimDriverFactory = std::function<std::unique_ptr<SimDriver>(const std::string& botName)>;
// `names` are the players the factory knows ("default" first), for messages.
void setSimDriverFactory(SimDriverFactory f, std::vector<std::string> names = {});
// nullptr when no driver is installed or none has that name.
std::unique_ptr<SimDriver> makeSimDriver(const std::string& botName);
const std::vector<std::string>& simDriverNames();

}  // namespace vorsilt
