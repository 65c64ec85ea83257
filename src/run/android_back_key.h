#pragma once
// The back key of the menus (Escape on the desktop, the back key on Android): each press
// closes the screen on top, or goes back one level, by pressing that screen's back button
// (see engine::BackButton). With no screen offering a way back, it presses the button on
// its own object, if there is one.
//
// One press goes back one level: it acts when the key goes down, not on every frame it is
// held, and only once a frame however many of these a scene holds.
#include "platform/object.h"

namespace vorsilt {

class AndroidBackKey : public engine::Component {
public:
    static void resetStatics() { handledFrame_ = -1; }
    void onFrame() override;

private:
    static inline long long handledFrame_ = -1;
};

}  // namespace vorsilt
