#pragma once
// The browser front end, in the role the desktop's app.cpp plays in a window: the frame
// loop on the page's animation frames, touches, the mouse and keys as the engine's input,
// the canvas letterboxed at the device's pixel ratio, focus loss on hide / page hide /
// blur, and the engine's mixer on Web Audio.
//
//   engine::web::Page page;
//   if (!page.open(&error)) ...              // no WebGL 2
//   ... load content into a world ...
//   page.start(world, ArtLibrary::shared(), "sc_Intro");   // returns; frames follow
#include <functional>
#include <memory>
#include <string>

#include "platform/art.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"

namespace engine::web {

class Session;

struct PageOptions {
    double fixedStep = 0;  // seconds a frame whatever the clock says (benchmarks); 0: the clock
    bool bench = false;    // the page measures the record's commit for bench/web
    std::string bakedArt;  // the atlas and font made when the page was built; empty: none
    // Set: the page shows a replay at its recorded pace instead of playing (the world is
    // fed by the replay, never by the player, and keeps the recorded screen). A touch, a
    // click or the back key, or the replay's end, calls `leave`.
    std::function<ReplayPlayer&(World&)> playback;
    std::function<void()> leave;
};

class Page {
public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Makes the WebGL 2 context on the page's canvas; false with a reason without one.
    bool open(std::string* error);
    // Loads `scene` (none when empty: the world is already built) and hands the frames to
    // the browser; false when the renderer cannot start.
    bool start(World& world, const ArtLibrary& art, const std::string& scene, PageOptions options = {});

private:
    std::unique_ptr<Session> session_;
    int context_ = 0;
};

}  // namespace engine::web
