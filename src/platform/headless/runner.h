#pragma once
// The backend with no devices: steps a world by exact frames of a fixed length and feeds
// it touches from a script and/or a per-frame callback (the simulator's bot). `vorsilt sim`
// plays every frame through it, and so do the tests that play as the simulator does
// (tests/support's SimWorld); the benchmarks step their worlds themselves, to time the
// frame alone.
#include <functional>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/scene.h"

namespace engine {

class HeadlessRunner {
public:
    // Called before each frame, after the script's events for that frame are fed and
    // before the world reads its input; `frame` counts from 0 at the script's start.
    using FrameCallback = std::function<void(World&, long long frame)>;

    explicit HeadlessRunner(WorldConfig config = {});  // owns a new world
    explicit HeadlessRunner(World& world);             // drives one it does not own
    ~HeadlessRunner();  // takes its input hook back out of the world
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    World& world() { return *world_; }

    // Replaces the script and starts its frame count again at 0.
    void setScript(TouchScript script);
    // Parses `text`; on an error ("line N: ...") the current script is kept.
    bool loadScript(const std::string& text, std::string* error);
    bool loadScriptFile(const std::string& path, std::string* error);
    const TouchScript& script() const { return script_; }

    void setFrameCallback(FrameCallback callback) { callback_ = std::move(callback); }

    // Runs `frames` frames of `dt` real seconds each; returns how many ran (fewer when
    // stop() was called from inside one).
    long long run(long long frames, double dt = 1.0 / 60);
    // The same, ending before the first frame for which `done` holds (a run that is over).
    long long runUntil(const std::function<bool()>& done, long long frames, double dt = 1.0 / 60);
    void stop() { stopRequested_ = true; }
    // Frames fed since the script was set (also counts frames run by world.frame()).
    long long frame() const { return frame_; }

private:
    void attach();
    void feed(World& world);

    std::unique_ptr<World> owned_;
    World* world_;
    TouchScript script_;
    FrameCallback callback_;
    long long frame_ = 0;
    bool stopRequested_ = false;
};

}  // namespace engine
