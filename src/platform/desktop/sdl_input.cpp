/*
 * Turns SDL events into calls on Input: mouse and touch become finger presses, moves and lifts,
 * and keys become named key changes or text edits. handle() takes one event at a time and scales
 * positions with the mapping that setGeometry() fills, so the geometry has to be set first.
 * mouseDown_ and touches_ remember which fingers are down, and a move or release without a
 * recorded press is ignored.
 */
#include "platform/desktop/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace engine::desktop {

const char* SdlInput::keyName(int key) {
    switch (key) {
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return "escape";  // the back key
        default: return nullptr;
    }
}

void SdlInput::setGeometry(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    map_.set(static_cast<float>(windowWidth), static_cast<float>(windowHeight), pixelWidth, pixelHeight);
}

void SdlInput::followTextWanted(const Input& input) {
    const int on = input.textWanted().on ? 1 : 0;
    // The starting value -1 equals neither 0 nor 1, so the first call reaches SDL whatever the
    // field wants; later calls do so only on a change.
    if (on == textOn_) return;
    textOn_ = on;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

int SdlInput::touchFinger(int64_t sdlFinger, bool create) {
    for (const auto& [f, id] : touches_)
        if (f == sdlFinger) return id;
    if (!create) return -1;
    // Takes the lowest id from 1 up that no current touch holds: with 1 and 3 in use, a new finger
    // gets 2. Id 0 stays with the mouse.
    int id = 1;
    while (std::any_of(touches_.begin(), touches_.end(), [&](const auto& t) { return t.second == id; })) ++id;
    touches_.push_back({sdlFinger, id});
    return id;
}

bool SdlInput::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as a mouse event. Those are skipped, or one touch would
            // press both finger 0 and its own finger.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            mouseDown_ = true;
            input.fingerDown(0, map_.toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
            input.fingerMove(0, map_.toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return false;
            // Moves first, so the finger lifts where the button was released even if no motion
            // event reported that spot.
            input.fingerMove(0, map_.toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            input.fingerUp(0);
            mouseDown_ = false;
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch positions come as fractions of the window, top-down.
            const Vec2 at{e.tfinger.x * static_cast<float>(map_.pixelWidth),
                          (1.0f - e.tfinger.y) * static_cast<float>(map_.pixelHeight)};
            // Only a press may create an entry; a move or lift of an unknown finger gets -1 and is
            // ignored.
            const int id = touchFinger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return false;
            if (e.type == SDL_FINGERDOWN) {
                input.fingerDown(id, at);
                return true;
            }
            input.fingerMove(id, at);
            if (e.type == SDL_FINGERUP) {
                input.fingerUp(id);
                // Forgetting the touch frees its id for the next press, so this comes after the
                // last use of the id.
                std::erase_if(touches_, [&](const auto& t) { return t.second == id; });
            }
            return true;
        }
        case SDL_TEXTINPUT:
            input.typeText(e.text.text);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Editing keys for text inputs; held backspace repeats.
            if (e.type == SDL_KEYDOWN) {
                if (e.key.keysym.sym == SDLK_BACKSPACE) input.typeBackspace();
                else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) input.typeReturn();
            }
            const char* name = keyName(e.key.keysym.sym);
            if (!name) return false;
            // A held key is reported down once; its repeats are consumed here without another
            // setKey().
            if (e.key.repeat) return true;
            setKey(input, name, e.type == SDL_KEYDOWN);
            return true;
        }
        default: return false;
    }
}

// Fingers still physically held have no record after this, so their later moves and releases are
// ignored until a new press.
void SdlInput::fingersLifted() {
    mouseDown_ = false;
    touches_.clear();
}

}  // namespace engine::desktop
