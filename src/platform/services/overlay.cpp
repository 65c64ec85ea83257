/*
 * Builds full-screen cards from scene objects and runs their countdown. A caller first makes a
 * root with its canvas and backdrop, then hangs panels, texts and buttons under the returned
 * object, each placed by its centre offset and size. The countdown component sits somewhere in
 * that tree and, when it ends or is closed, destroys the tree from the root. One flag, set before
 * any callback, keeps its endings from overlapping.
 */
#include "platform/services/overlay.h"

#include <algorithm>

#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/back_button.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"

namespace engine::overlay {

namespace {

RectTransform& place(Object& o, Vec2 pos, Vec2 size) {
    auto& rt = o.addComponent<RectTransform>();
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

}  // namespace

Object& open(World& world, const std::string& name, Color dim) {
    Object& root = world.createObject(name);
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    Object& backdrop = world.createObject("Backdrop", &root);
    backdrop.addComponent<RectTransform>().stretchToParent();
    auto& image = backdrop.addComponent<Image>();
    // Opaque: the dim colour as it would look over a dark screen, so nothing of the screen
    // below (buttons, hints, labels) shows through or around the card.
    constexpr Color kUnder{0.05f, 0.04f, 0.08f, 1};
    const float a = std::clamp(dim.a, 0.0f, 1.0f);
    // Blends each channel by alpha: a red of 1 at alpha 0.5 gives 1 * 0.5 + 0.05 * 0.5 = 0.525.
    image.color = {dim.r * a + kUnder.r * (1 - a), dim.g * a + kUnder.g * (1 - a), dim.b * a + kUnder.b * (1 - a), 1};
    image.raycastTarget = true;  // swallows touches meant for the screen below
    return root;
}

Object& panel(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color color) {
    Object& o = parent.world().createObject(name, &parent);
    place(o, pos, size);
    o.addComponent<Image>().color = color;
    return o;
}

Text& text(Object& parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size, float fontSize,
           Color color) {
    Object& o = parent.world().createObject(name, &parent);
    place(o, pos, size);
    auto& t = o.addComponent<Text>();
    t.text = s;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

Button& button(Object& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
               std::function<void()> onClick) {
    Object& o = panel(parent, name, pos, size, kButton);
    auto& b = o.addComponent<Button>();
    b.onClick.addListener(std::move(onClick));
    // A card's way out is also what the back key presses.
    if (name == "Close" || name == "Skip") o.addComponent<BackButton>();
    Text& t = text(o, "Label", label, {0, 0}, size, 40);
    // The label covers the whole button, so it must not take the touches meant for it.
    t.raycastTarget = false;
    return b;
}

}  // namespace engine::overlay

namespace engine {

void CountdownCard::dismiss() { over_ = true; }

void CountdownCard::close() {
    // Must come before the destroy, or onDestroy would report the card as gone.
    dismiss();
    world().destroy(*object().root());
}

void CountdownCard::onFrame() {
    if (over_) return;
    elapsed_ += time().unscaledDeltaTime;
    if (elapsed_ < seconds) {
        if (tick) tick(remaining());
        return;
    }
    // Set before the callback, so neither a close() made inside it nor the destroy below can also
    // call `gone`. The frame that reaches the limit sends no tick.
    over_ = true;
    if (ended) ended();
    world().destroy(*object().root());
}

void CountdownCard::onDestroy() {
    if (over_) return;
    over_ = true;
    if (gone) gone();
}

}  // namespace engine
