#pragma once
// SDL's mouse, touch and key events as the engine's fingers and keys. The left mouse
// button held down is finger 0; real touches are fingers 1 and up. Positions are
// framebuffer pixels with the origin at the lower left.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontend_session.h"
#include "platform/input.h"
#include "platform/view_fit.h"

union SDL_Event;

namespace engine::desktop {

// Losing focus lets go of everything (HeldInput::releaseAll).
class SdlInput final : public HeldInput {
public:
    // Window points and framebuffer pixels differ on high-DPI screens.
    void setGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    // Feeds one event to `input`; true when it was a finger or key event.
    bool handle(const SDL_Event& e, Input& input);

    // SDL's text input (typed characters, an input method's window) is on only while a
    // text field asks for it (Input::textWanted); called after each frame.
    void followTextWanted(const Input& input);

    // The key names the game reads, for an SDL key code; null when it reads none.
    static const char* keyName(int sdlKey);

private:
    int touchFinger(int64_t sdlFinger, bool create);
    void fingersLifted() override;

    PixelMapping map_;
    bool mouseDown_ = false;
    int textOn_ = -1;  // as last set; -1 before the first frame (SDL starts with it on)
    std::vector<std::pair<int64_t, int>> touches_;  // SDL finger -> our finger id
};

}  // namespace engine::desktop
