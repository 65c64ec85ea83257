#pragma once
// A one-line text input. A click focuses it; while focused it takes the frame's typed
// text (Input::textEntries): characters, backspace, and return, which ends the edit. A
// press anywhere else ends the edit too; so does switching it off or destroying it (a
// scene change). While focused it asks the world's input for typed text
// (Input::wantText), which opens a phone's on-screen keyboard. Its label
// (`textComponent`) shows the text, the `placeholder` object shows while the text is empty.
#include <string>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/widgets/listeners.h"
#include "platform/widgets/selectable.h"

namespace engine {

enum class InputContentType : int { Standard, IntegerNumber };

template <>
struct Codec<InputContentType> {
    static const char* kind() { return "input content type"; }
    // "Standard", "IntegerNumber".
    static void read(const json& j, InputContentType& v, LoadContext& ctx, const std::string& path);
};

class InputField : public Selectable {
public:
    std::string text;
    Handle<Text> textComponent;  // unset: a Text on a child
    Handle<Object> placeholder;  // shown while the text is empty
    int characterLimit = 0;      // 0: no limit (counted in characters, not bytes)
    InputContentType contentType = InputContentType::Standard;
    Event onValueChanged;  // invoked with the new text
    Event onEndEdit;       // invoked with the text when the edit ends
    Listeners<const std::string&> valueListeners;
    Listeners<const std::string&> endEditListeners;

    const std::string& getText() const { return text; }
    // Filters the text by the content type and limit; fires onValueChanged when it changes.
    void setText(const std::string& s);
    void setTextWithoutNotify(const std::string& s);
    bool isFocused() const { return focused_; }
    void activateInputField();    // focus
    void deactivateInputField();  // ends the edit (fires onEndEdit) when focused
    // What typing `s` at the end would leave (limit and content type applied).
    std::string filtered(const std::string& s) const;

    void onPointerClick(const PointerEvent& e) override;
    void onCreate() override;
    void onDisable() override;
    void onLateFrame() override;
    static void reflect(Reflect<InputField>& r);

private:
    void set(const std::string& s, bool notify);
    void showText();
    Text* label() const;
    bool focused_ = false;
};

}  // namespace engine
