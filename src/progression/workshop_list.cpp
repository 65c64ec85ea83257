/*
 * Gives the workshop's components one way to find panels, reach children and write labels. The
 * helpers that need a child go through requiredChild, so a missing one raises at the lookup and
 * callers get references that need no null check.
 */
#include "progression/workshop_list.h"

#include <charconv>

#include "platform/store.h"
#include "platform/widgets/image.h"
#include "platform/widgets/scroll_snap.h"
#include "run/keys.h"

namespace vorsilt::workshop {

engine::Object* currentPanel(const engine::ScrollSnap& list) {
    if (list.panelCount() < 1) return nullptr;
    return list.panel(list.currentPanel());
}

bool jumpToPanelNamed(engine::ScrollSnap& list, const std::string& name) {
    for (int i = 0; i < list.panelCount(); ++i) {
        const engine::Object* panel = list.panel(i);
        if (panel && panel->name == name) {
            list.jumpToPanel(i);
            return true;
        }
    }
    return false;
}

engine::Object& requiredChild(const engine::Object& parent, std::string_view name) {
    engine::Object* child = parent.findChild(name);
    if (!child) throw engine::MissingReference("no child \"" + std::string(name) + "\" under " + parent.path());
    return *child;
}

void showChild(const engine::Object& parent, std::string_view name, bool on) {
    requiredChild(parent, name).setActive(on);
}

void showMarks(const engine::Object& parent, std::initializer_list<Mark> marks) {
    // Applied in list order, so when a child is missing the marks before it have already changed
    // and those after it have not.
    for (const Mark& m : marks) showChild(parent, m.name, m.shown);
}

engine::Text& childText(const engine::Object& parent, std::string_view path) {
    engine::Object& child = requiredChild(parent, path);
    engine::Text* label = child.getComponent<engine::Text>();
    if (!label) throw engine::MissingReference("no text label on " + child.path());
    return *label;
}

void writeNumber(engine::Text& label, int value) {
    // An int needs at most 11 characters (-2147483648), so the conversion always fits; it adds no
    // terminator, hence the length taken from the end pointer.
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    writeText(label, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void writeText(engine::Text& label, std::string_view text) {
    if (label.text != text) label.text.assign(text);
}

void paintItemPanel(engine::Image& image, const engine::Store& record, const char* selectedKey,
                    const std::string& itemName, const engine::SpriteRef& icon, const engine::SpriteRef& lock,
                    engine::Color disabledColor) {
    // Tint and picture are decided separately: an owned item that is not in use shows its own
    // picture in the disabled colour.
    image.color = record.getString(selectedKey) == itemName ? engine::Color::white() : disabledColor;
    image.sprite = record.hasKey(keys::ownership(itemName)) ? icon : lock;
}

}  // namespace vorsilt::workshop
