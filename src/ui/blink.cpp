#include "ui/blink.h"

#include "platform/reflect.h"
#include "platform/render_model.h"

namespace vorsilt {

void Blink::onCreate() {
    if (useThisText) textToUse = getComponent<engine::Text>();
    if (useThisTextText && textToUse) flashingString = textToUse->text;
    if (textToUse) textToUse->text.clear();
}

// Routines end when the object is switched off; starting the alternation on every enable
// keeps a hint on a panel that was hidden and shown again flashing instead of frozen.
void Blink::onEnable() { startRoutine(alternate(flashingString, textPause)); }

void Blink::WriteText(const engine::Handle<engine::Text>&, const std::string& string, float pause) {
    if (string.empty() && !(pause > 0)) return;
    startRoutine(alternate(string.empty() ? flashingString : string, pause > 0 ? pause : textPause));
}

void Blink::WriteTextString(const std::string& string) { WriteText(textToUse, string, 0); }

engine::Routine Blink::alternate(std::string string, float pause) {
    for (;;) {
        textToUse->text = string;  // keeps its capacity: no allocation once warmed up
        co_await engine::nextFrame();
        co_await engine::wait(pause);
        textToUse->text.clear();
        co_await engine::nextFrame();
        co_await engine::wait(pause);
    }
}

void Blink::reflect(engine::Reflect<Blink>& r) {
    r.field("textToUse", &Blink::textToUse)
        .field("useThisText", &Blink::useThisText)
        .field("useThisTextText", &Blink::useThisTextText)
        .field("flashingString", &Blink::flashingString)
        .field("textPause", &Blink::textPause)
        .method("WriteText", &Blink::WriteTextString);
}

VORSILT_REGISTER(Blink);

}  // namespace vorsilt
