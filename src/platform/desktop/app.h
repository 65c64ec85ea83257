#pragma once
// The desktop front end: a window to play in, the renderer drawing every frame, the
// mixer on the sound device, the mouse and keys as input.
//
//   engine::desktop::Desktop desk;
//   if (!desk.open({}, &error)) ...           // no display
//   ... load content into a world ...
//   return desk.run(world, ArtLibrary::shared(), options);
//
// A person playing: real time with vsync; losing focus or being minimised lifts the
// finger, stops game time and commits the record. Scripted or bot runs step 1/60 s a
// frame (when asked) and ignore the real mouse and focus, so they replay exactly.
#include <functional>
#include <string>
#include <vector>

#include "platform/art.h"
#include "platform/desktop/window.h"
#include "platform/input.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"

namespace engine::desktop {

// Showing a recorded run instead of playing: the world is fed by the replay, never by
// the mouse, and its screen stays the recorded one whatever the window's size.
struct Playback {
    // Builds the run in the world (instead of `scene`) and returns what plays it.
    std::function<ReplayPlayer&(World&)> start;
};

struct RunOptions {
    std::string scene;
    long long frames = -1;   // quit after this many frames; -1 runs until the window closes
    bool fixedStep = false;  // every frame is 1/60 s of game time
    std::string screenshot;  // write the last frame here as a PNG
    // The atlas and font made when the game was built: the first of these there is
    // (gles/baked_art.h). None given: the atlas is built at start.
    std::vector<std::string> bakedArt;
    TouchScript script;      // replayed from the scene's first frame
    // Called before each frame with the frame number (the bot's hands).
    std::function<void(World&, long long frame)> driver;
    // Set: shows a replay at its recorded pace; Right or F doubles the speed (up to 16x),
    // Left halves it, Space pauses.
    Playback playback;
    bool playingBack() const { return static_cast<bool>(playback.start); }
    // Sees a reduced copy of every frame shown (the flash report); see RenderSystem.
    std::function<void(const uint8_t* rgba, int width, int height, double dt)> frameWatcher;
    // A person plays: real input is read and focus loss pauses.
    bool interactive() const { return script.events().empty() && !driver && !playingBack(); }
};

class Desktop {
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Opens the window; false with a one-line reason when there is no display.
    bool open(const WindowOptions& options, std::string* error);
    // Plays `options.scene` in `world` until the window closes, the game quits or the
    // frame count is reached. Returns the process exit code.
    int run(World& world, const ArtLibrary& art, const RunOptions& options);

    Window& window() { return window_; }

private:
    Window window_;
};

}  // namespace engine::desktop
