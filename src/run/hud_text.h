#pragma once
// Shared by the number displays: writes an integer into a text, touching the string only
// when the number changed, so a display costs nothing on the frames it stands still.
#include <charconv>
#include <string_view>

#include "platform/handle.h"
#include "platform/render_model.h"

namespace vorsilt {

// Follows `text` as the displays always have: a missing text raises, and the engine logs it.
inline void showNumber(const engine::Handle<engine::Text>& text, int value) {
    engine::Text& t = text.deref();
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    if (t.text != digits) t.text.assign(digits);
}

// The run clock and the diamond counter count up one a frame toward their target, and
// three more a frame while they are over ten behind.
inline int countTowards(int display, int target) {
    constexpr int kFarBehind = 10, kCatchUp = 3;
    if (display < target) ++display;
    if (target - display > kFarBehind) display += kCatchUp;
    return display;
}

}  // namespace vorsilt
