/*
 * Edits one line of text. What code sets, what was loaded and what is typed pass through filtered
 * before they are kept as text, and showText copies the result to the label, with a caret while
 * focused_ is set. activateInputField sets that flag and asks the input for typing; onLateFrame
 * applies the entries of each frame until a submit, a press elsewhere or a lost interactable state
 * calls deactivateInputField, as disabling does too.
 */
#include "platform/widgets/input_field.h"

#include "platform/input.h"
#include "platform/widgets/notify.h"
#include "platform/time.h"

namespace engine {

void Codec<InputContentType>::read(const json& j, InputContentType& v, LoadContext& ctx, const std::string& path) {
    static const char* const names[] = {"Standard", "IntegerNumber"};
    readEnumName(j, v, names, ctx, path, "an input content type");
}

void InputField::reflect(Reflect<InputField>& r) {
    r.field("text", &InputField::text)
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("characterLimit", &InputField::characterLimit)
        .field("contentType", &InputField::contentType)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit);
    reflectSelectable(r);
    r.method("setText", &InputField::setText)
        .method("activateInputField", &InputField::activateInputField)
        .method("deactivateInputField", &InputField::deactivateInputField);
}
VORSILT_REGISTER(InputField);

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Removes the last character (a whole UTF-8 sequence).
void popCharacter(std::string& s) {
    while (!s.empty() && isContinuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

std::string InputField::filtered(const std::string& s) const {
    std::string out;
    out.reserve(s.size());
    int count = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        while (i + len < s.size() && isContinuation(s[i + len])) ++len;
        // The first byte decides for the whole sequence; that of a multi-byte character is never
        // an ASCII digit or sign.
        char c = s[i];
        bool keep = true;
        if (c == '\n' || c == '\r') keep = false;  // one line
        // A minus counts only while nothing has been kept yet: "a-1-2" becomes "-12".
        if (contentType == InputContentType::IntegerNumber)
            keep = (c >= '0' && c <= '9') || (c == '-' && out.empty());
        if (keep) {
            // Counts kept characters, not bytes, so dropped ones use up none of the limit; zero or
            // less means no limit.
            if (characterLimit > 0 && count >= characterLimit) break;
            out.append(s, i, len);
            ++count;
        }
        i += len;
    }
    return out;
}

Text* InputField::label() const {
    if (Text* t = textComponent.get()) return t;
    const Object* ph = placeholder.get();
    for (Object* c : object().children()) {
        // Skipped so that the fallback never writes the typed text over the placeholder's own.
        if (c == ph) continue;
        if (Text* t = c->getComponent<Text>()) return t;
    }
    return nullptr;
}

void InputField::setText(const std::string& s) { set(s, true); }

void InputField::setTextWithoutNotify(const std::string& s) { set(s, false); }

void InputField::set(const std::string& s, bool notify) {
    std::string f = filtered(s);
    // Compared after filtering: a letter typed into an integer field leaves the text equal, and no
    // listener hears of it.
    bool changed = f != text;
    text = std::move(f);
    showText();
    if (!changed || !notify) return;
    notifyValue(*this, onValueChanged, valueListeners, text);
}

void InputField::showText() {
    if (Object* ph = placeholder.get(); ph && ph->activeSelf() != text.empty()) ph->setActive(text.empty());
    Text* t = label();
    if (!t) return;
    // A caret at the end while editing.
    bool caret = focused_;
    size_t want = text.size() + (caret ? 1 : 0);
    // Leaves the label untouched when it already shows this; for "12" being edited that is "12|",
    // three bytes.
    if (t->text.size() == want && t->text.compare(0, text.size(), text) == 0 && (!caret || t->text.back() == '|')) return;
    t->text = text;
    if (caret) t->text.push_back('|');
}

void InputField::activateInputField() {
    if (!live()) return;
    focused_ = true;
    showText();
    input().wantText(this, {true, contentType == InputContentType::IntegerNumber, characterLimit});
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before the listeners run, so a listener that ends the edit again returns at once,
    // and showText drops the caret.
    focused_ = false;
    input().stopText(this);
    showText();
    notifyValue(*this, onEndEdit, endEditListeners, text);
}

void InputField::onPointerClick(const PointerEvent&) { activateInputField(); }

void InputField::onCreate() {
    focused_ = false;
    text = filtered(text);
    showText();
}

void InputField::onDisable() {
    Selectable::onDisable();
    deactivateInputField();
}

void InputField::onLateFrame() {
    Selectable::onLateFrame();
    if (!focused_) return;
    if (!isInteractable()) {
        deactivateInputField();
        return;
    }
    // A new press somewhere else ends the edit (focus comes on a release, so the press
    // that focused it is never this one).
    for (const Touch& t : input().touches()) {
        if (t.phase != TouchPhase::Began) continue;
        const PointerSystem* ps = world().system<PointerSystem>();
        const Object* hit = ps ? ps->pressHit() : nullptr;
        // A press that hit nothing ends the edit too; one on the field or anything below it does
        // not.
        if (!hit || !hit->isDescendantOf(&object())) {
            deactivateInputField();
            return;
        }
    }
    const auto& entries = input().textEntries();
    if (entries.empty()) return;
    // The frame's entries are gathered here and set once, so listeners hear one change at most:
    // "12" with "3" and then a backspace is "12" again and notifies nobody.
    std::string now = text;
    bool submit = false;
    for (const Input::TextEntry& e : entries) {
        // Filtered as typed: characters past the limit are refused, not pushed out.
        if (e.kind == Input::TextEntry::Characters) now = filtered(now + e.text);
        else if (e.kind == Input::TextEntry::Backspace) popCharacter(now);
        else submit = true;
        // Entries after a submit in the same frame are not added to this text.
        if (submit) break;
    }
    set(now, true);
    // Comes after set, so the end-of-edit listeners receive the text with this frame's typing in
    // it.
    if (submit) deactivateInputField();
}

}  // namespace engine
