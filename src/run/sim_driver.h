#pragma once
// What the simulator needs from the game: how to start a run, drive the finger, tell when
// a run has ended and describe it. The players are this folder's (sim_driver.cpp,
// bot_driver.cpp); the simulator, the window's --bot and the tests pick one by name.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class World;
}  // namespace engine

namespace vorsilt {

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
