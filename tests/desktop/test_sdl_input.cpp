// SDL's events as the engine's fingers and keys: the mouse is finger 0, touches are the
// next fingers, positions become framebuffer pixels from the lower left.
#ifdef VORSILT_HAVE_DESKTOP

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/desktop/sdl_input.h"

using namespace engine;
using namespace engine::desktop;

namespace {

// SDL_Event is a union, so the position goes into the member that matches the type: `motion` for a
// move, `button` for a press or a lift. `button` is ignored for motion events.
SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

// SDL gives touch positions as fractions of the window, 0 to 1 from the top left, not in points as
// for the mouse. `id` is SDL's own number, which can be any value and is not the engine's finger
// number.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the keycode is filled in, as the keys are looked up by keycode and not by scancode.
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}

}  // namespace

TEST(SdlInput, TheMouseIsOneFingerInPixelsFromTheLowerLeft) {
    SdlInput in;
    in.setGeometry(540, 960, 1080, 1920);  // a high-DPI screen: two pixels a point
    Input input;
    EXPECT_FALSE(in.handle(mouse(SDL_MOUSEMOTION, 5, 5), input));  // hovering is not touching
    EXPECT_TRUE(in.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 20), input));
    // Handled events show up as touches only once a frame begins, so each check below comes after
    // a beginFrame.
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    // Point (10, 20) is pixel (20, 40) from the top left at two pixels a point; counted from the
    // bottom, y is 1920 - 40 = 1880.
    EXPECT_EQ(input.getTouch(0).position, Vec2(20, 1920 - 40));

    in.handle(mouse(SDL_MOUSEMOTION, 15, 10), input);
    input.beginFrame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
    // From (10, 20) to (15, 10) is 5 points right and 10 points up, so 10 and 20 pixels.
    EXPECT_EQ(input.getTouch(0).deltaPosition, Vec2(10, 20));  // up the screen is +y

    // Another button is refused and leaves finger 0 down, so the left button's lift below still
    // ends the touch.
    EXPECT_FALSE(in.handle(mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT), input));
    in.handle(mouse(SDL_MOUSEBUTTONUP, 15, 10), input);
    input.beginFrame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and is gone in the next.
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(SdlInput, TouchesAreFingersAfterTheMouse) {
    SdlInput in;
    in.setGeometry(540, 960, 540, 960);
    Input input;
    in.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), input);
    in.handle(finger(SDL_FINGERDOWN, 91, 0.0f, 1.0f), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    // SDL's ids 77 and 91 become 1 and 2 in order of arrival, as 0 belongs to the mouse. With a
    // 540 x 960 window, (0.5, 0.25) lands at 0.5 x 540 = 270 and (1 - 0.25) x 960 = 720.
    EXPECT_EQ(input.getTouch(0).fingerId, 1);
    EXPECT_EQ(input.getTouch(0).position, Vec2(270, 720));
    EXPECT_EQ(input.getTouch(1).fingerId, 2);
    EXPECT_EQ(input.getTouch(1).position, Vec2(0, 0));
    in.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.25f), input);
    EXPECT_FALSE(in.handle(finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f), input));  // never went down
    input.beginFrame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    // A new touch takes the freed number.
    in.handle(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f), input);
    input.beginFrame();
    input.beginFrame();
    bool sawOne = false;
    // Finger 91 is still down as number 2, so the new touch is looked for by its number and not by
    // its place in the list.
    for (const Touch& t : input.touches()) sawOne |= t.fingerId == 1;
    EXPECT_TRUE(sawOne);
}

TEST(SdlInput, KeysAreTheGamesNamesAndLosingFocusLetsGoOfEverything) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    const Case cases[] = {{SDLK_UP, "up"},         {SDLK_DOWN, "down"},       {SDLK_LEFT, "left"},
                          {SDLK_RIGHT, "right"},   {SDLK_ESCAPE, "escape"},   {SDLK_AC_BACK, "escape"},
                          {SDLK_a, nullptr},       {SDLK_SPACE, nullptr}};
    for (const Case& c : cases) {
        const char* n = SdlInput::keyName(c.key);
        if (c.name) EXPECT_STREQ(n, c.name);
        else EXPECT_EQ(n, nullptr);
    }

    SdlInput in;
    in.setGeometry(540, 960, 540, 960);
    Input input;
    in.handle(key(SDL_KEYDOWN, SDLK_LEFT), input);
    in.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 100), input);
    input.beginFrame();
    EXPECT_TRUE(input.getKey("left"));
    ASSERT_EQ(input.touchCount(), 1);

    in.releaseAll(input);
    input.beginFrame();
    EXPECT_FALSE(input.getKey("left"));
    EXPECT_TRUE(input.getKeyUp("left"));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Canceled);
    // The button coming up later is no second lift.
    EXPECT_FALSE(in.handle(mouse(SDL_MOUSEBUTTONUP, 100, 100), input));
}

// Typed characters (and an input method's window) only while a text field asks for them:
// SDL starts with text input on, so the first frame turns it off.
TEST(SdlInput, TextInputIsOnOnlyWhileAFieldWantsText) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_StartTextInput();
    SdlInput in;
    Input input;
    const int field = 0;
    in.followTextWanted(input);
    EXPECT_FALSE(SDL_IsTextInputActive());
    input.wantText(&field, {true, false, 16});
    in.followTextWanted(input);
    EXPECT_TRUE(SDL_IsTextInputActive());
    input.stopText(&field);
    in.followTextWanted(input);
    EXPECT_FALSE(SDL_IsTextInputActive());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

#endif  // VORSILT_HAVE_DESKTOP
