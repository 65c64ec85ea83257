#pragma once
// A text that flashes on and off: its string for `textPause` seconds, then nothing for as long.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class Text;
}

namespace vorsilt {

class Blink : public engine::Component {
public:
    engine::Handle<engine::Text> textToUse;
    bool useThisText = false;      // take the text on this object
    bool useThisTextText = false;  // take that text's string as the one to flash
    std::string flashingString;
    float textPause = 0.5f;

    // Starts a further alternation; a missing string is `flashingString`, a missing or
    // non-positive pause `textPause`. With neither given nothing starts. It always writes
    // into `textToUse`, whatever text is passed.
    void WriteText(const engine::Handle<engine::Text>& text, const std::string& string, float pause);
    // From content: the string to flash at `textPause`.
    void WriteTextString(const std::string& string);

    void onCreate() override;
    void onEnable() override;
    static void reflect(engine::Reflect<Blink>& r);

private:
    engine::Routine alternate(std::string string, float pause);
};

}  // namespace vorsilt
