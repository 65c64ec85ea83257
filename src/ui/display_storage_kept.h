#pragma once
// The Settings row that says whether this device keeps the player's progress for good: a
// browser may clear a page's storage when space runs short unless it has promised to keep
// it. Where the record is an ordinary file (the desktop) the row stays empty.
#include "platform/object.h"

namespace vorsilt {

class DisplayStorageKept : public engine::Component {
public:
    static constexpr const char* kKept = "Progress is kept safe on this device";
    static constexpr const char* kMayClear = "The browser may clear progress when space runs short";

    void onStart() override { show(); }
    void onFrame() override { show(); }  // the browser's answer may come later

private:
    void show();
    int shown_ = -2;
};

}  // namespace vorsilt
