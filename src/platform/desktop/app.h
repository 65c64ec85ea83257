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
// frame (when asked) and ignore the real mouse and focus, so they replay exactly. A
// replay shown (FrontendOptions::playback) plays at its recorded pace; Right or F doubles
// the speed (up to 16x), Left halves it, Space pauses.
#include <string>

#include "platform/art.h"
#include "platform/desktop/window.h"
#include "platform/frontend_session.h"
#include "platform/scene.h"

namespace engine::desktop {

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
    int run(World& world, const ArtLibrary& art, const FrontendOptions& options);

    Window& window() { return window_; }

private:
    Window window_;
};

}  // namespace engine::desktop
