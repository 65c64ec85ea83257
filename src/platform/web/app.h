#pragma once
// The browser front end, in the role the desktop's app.cpp plays in a window: the frame
// loop on the page's animation frames, touches, the mouse and keys as the engine's input,
// the canvas letterboxed at the device's pixel ratio, focus loss on hide / page hide /
// blur, and the engine's mixer on Web Audio.
//
//   engine::web::Page page;
//   if (!page.open(&error)) ...              // no WebGL 2
//   ... load content into a world ...
//   page.start(world, ArtLibrary::shared(), {.scene = "sc_Intro"});   // returns; frames follow
#include <memory>
#include <string>

#include "platform/art.h"
#include "platform/frontend_session.h"
#include "platform/scene.h"

namespace engine::web {

class Session;

class Page {
public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Makes the WebGL 2 context on the page's canvas; false with a reason without one.
    bool open(std::string* error);
    // Loads `options.scene` (none when empty: the world is already built) and hands the
    // frames to the browser; false when the renderer cannot start. A replay shown
    // (`options.playback`) goes back with `options.leave` at a touch, a click, the back
    // key or two seconds after its end.
    bool start(World& world, const ArtLibrary& art, FrontendOptions options = {});

private:
    std::unique_ptr<Session> session_;
    int context_ = 0;
};

}  // namespace engine::web
