#pragma once
// What the workshop's tabs share: the panel their scroll-snap list shows, the marks beside
// their buttons, and the look of an item panel.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render_model.h"

namespace engine {
class Image;
class ScrollSnap;
class Store;
}

namespace vorsilt::workshop {

// The list's current panel; nullptr when the list has none.
engine::Object* currentPanel(const engine::ScrollSnap& list);
// Puts the list on the first panel named `name` at once (a tab opening on the item in
// use); false, and the list left where it is, when no panel has that name.
bool jumpToPanelNamed(engine::ScrollSnap& list, const std::string& name);

// A named child that content must provide: a missing one raises, so the engine logs it
// once and skips the rest of the callback rather than drawing half a state.
engine::Object& requiredChild(const engine::Object& parent, std::string_view name);
void showChild(const engine::Object& parent, std::string_view name, bool on);
struct Mark {
    const char* name;
    bool shown;
};
// Shows and hides a button's marks in one go.
void showMarks(const engine::Object& parent, std::initializer_list<Mark> marks);
// The text label on the child at `path` ("Price/Cost"); raises when either is missing.
engine::Text& childText(const engine::Object& parent, std::string_view path);
// Writes a whole number into a label, touching the string only when it changed.
void writeNumber(engine::Text& label, int value);
void writeText(engine::Text& label, std::string_view text);

// An item panel's look: opaque white when it is the one in use (its name stored under
// `selectedKey`), `disabledColor` otherwise; its own picture once owned, the lock before.
void paintItemPanel(engine::Image& image, const engine::Store& record, const char* selectedKey,
                    const std::string& itemName, const engine::SpriteRef& icon, const engine::SpriteRef& lock,
                    engine::Color disabledColor);

}  // namespace vorsilt::workshop
