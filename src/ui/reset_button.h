#pragma once
// Wipes the whole record on the third press, leaving a fresh balance. The count starts
// again whenever the button is shown again, so stray taps on separate visits never add up.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Text;
}

namespace vorsilt {

class ResetButton : public engine::Component {
public:
    static constexpr int kPressesToReset = 3;
    static constexpr int kCurrencyAfterReset = 30000;

    int count = 0;
    // Optional label that tells how many presses are left: entry i is shown after i
    // presses, the last entry from then on. Empty: the label is left alone.
    engine::Handle<engine::Text> label;
    std::vector<std::string> pressTexts{"Reset progress", "Tap twice more to erase all",
                                        "Tap once more to erase all", "Progress erased"};

    void Reset();

    static void reflect(engine::Reflect<ResetButton>& r);
    void onEnable() override;
    void onDisable() override;

private:
    void showCount();
};

}  // namespace vorsilt
