#pragma once
// Screens the local services put over the game at run time (the game service's lists,
// the advert card, the video card): ordinary objects and widgets in the current scene,
// on a canvas drawn above every other, with an opaque backdrop that takes every touch so
// nothing underneath shows or can be pressed. They run on real time, so a paused run does not stop them.
#include <functional>
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class Button;
class Text;
class World;

namespace overlay {

inline constexpr int kSortingOrder = 10000;
inline constexpr Color kInk{0.95f, 0.95f, 1, 1};
inline constexpr Color kPanel{0.12f, 0.1f, 0.2f, 1};
inline constexpr Color kButton{0.2f, 0.6f, 1, 1};

// A full-screen root named `name`: a canvas (540 x 960 reference) and an opaque backdrop
// of `dim` laid over a dark screen.
Object& open(World& world, const std::string& name, Color dim);
// A rectangle centred at `pos` (canvas pixels from the centre of its parent).
Object& panel(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color color);
Text& text(Object& parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size, float fontSize,
           Color color = kInk);
// A labelled button; `onClick` runs when it is pressed. One named "Close" or "Skip" is
// also what the back key presses while its card is on top.
Button& button(Object& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
               std::function<void()> onClick);

}  // namespace overlay

// Counts a card down in real time. When the time is up it calls `ended` and removes its
// object; if the object goes first (a scene change), `gone` is called instead. Either
// way exactly one of the two runs, once.
class CountdownCard : public Component {
public:
    float seconds = 3;
    std::function<void(float remaining)> tick;  // every frame while it runs
    std::function<void()> ended;
    std::function<void()> gone;

    float remaining() const { return seconds - elapsed_; }
    // Ends it now without either callback (the owner is closing it itself).
    void dismiss();
    // dismiss(), and takes the whole card off the screen.
    void close();

    void onFrame() override;
    void onDestroy() override;

private:
    float elapsed_ = 0;
    bool over_ = false;
};

}  // namespace engine
