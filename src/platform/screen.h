#pragma once
// Facts about the screen and the application that game code may read.
#include <cstdint>
#include <string>

#include "platform/math.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

struct Screen {
    int width = 540;    // pixels
    int height = 960;
    float dpi = 160;
    int refreshRate = 60;
    Rect safeArea{0, 0, 540, 960};  // pixels, origin at the lower left
    ScreenOrientation orientation = ScreenOrientation::Portrait;

    void setSize(int w, int h) {
        width = w;
        height = h;
        safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        // A desktop window has no sensor: its shape is its orientation.
        orientation = w > h ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    }
};

struct Application {
    std::string version = VORSILT_VERSION;
    int targetFrameRate = -1;  // -1: the platform's default
    std::string platform = "headless";  // "desktop", "web", "android", "headless"
    bool quitRequested = false;
    bool focused = true;
    uint64_t contentHash = 0;  // of the content files loaded (replays name what they ran on)
    // Whether the device keeps the record for good: 1 kept (a browser that promised not to
    // clear the page's storage), 0 the browser may clear it when space runs short, -1 not
    // known (not asked yet, or a platform where the record is an ordinary file).
    int storageKept = -1;
};

}  // namespace engine
