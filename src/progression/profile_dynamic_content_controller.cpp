/*
 * Grows and shrinks a snapping list at run time while keeping its row of page toggles in step. The
 * front, back and typed-index entry points only work out an index; Add and Remove do the work.
 * Both use the list and toggle width stored by onCreate, so it has to run first. They also rely on
 * the indicator holding one toggle per panel, in a row that is shifted by half a toggle on each
 * change.
 */
#include "progression/profile_dynamic_content_controller.h"

#include <charconv>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/image.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_snap.h"

namespace vorsilt {

void ProfileDynamicContentController::onCreate() {
    sss = getComponent<engine::ScrollSnap>();
    const auto* rt = toggle ? toggle->getComponent<engine::RectTransform>() : nullptr;
    const float width = rt ? rt->sizeDelta.x : 0;
    // Scales with the screen width and is unchanged at 2048: a toggle 64 wide gives 32 on a
    // 1024-wide screen. Without a toggle or its RectTransform the width is 0 and the indicator
    // never shifts.
    toggleWidth = width * (static_cast<float>(world().screen().width) / 2048.0f);
}

void ProfileDynamicContentController::moveIndicator(float dx) {
    if (auto* rt = sss->pageIndicator ? sss->pageIndicator->getComponent<engine::RectTransform>() : nullptr)
        rt->anchoredPosition.x += dx;
}

void ProfileDynamicContentController::Add(int index) {
    engine::ScrollSnap& list = sss.deref();
    const engine::Object& original = panel.deref();
    const int count = list.panelCount();
    if (engine::Object* indicator = list.pageIndicator.get()) {
        // The new toggle joins the end of the row whatever the index, because toggles are not tied
        // to particular panels. With 3 panels before the insertion and a width of 32 it sits at 4
        // * 32 = 128, and the indicator then moves left by 16 so the longer row keeps its centre.
        engine::Object& t = world().instantiate(toggle.deref(), std::nullopt, engine::Quat::identity(), indicator);
        if (auto* rt = t.getComponent<engine::RectTransform>())
            rt->anchoredPosition = {toggleWidth * static_cast<float>(count + 1), 0};
        moveIndicator(-toggleWidth / 2);
    }
    engine::Object& p = world().instantiate(original);
    if (auto* img = p.getComponent<engine::Image>()) {
        engine::Random& rng = random();
        const float r = static_cast<float>(rng.range(0, 255)) / 255.0f;
        const float g = static_cast<float>(rng.range(0, 255)) / 255.0f;
        const float b = static_cast<float>(rng.range(0, 255)) / 255.0f;
        img->color = {r, g, b, 1};
    }
    // The name keeps the index used at insertion. Nothing here renames panels afterwards, so two
    // insertions at 0 give two panels the same name; don't use it as a position.
    p.name = "poop" + std::to_string(index);
    list.addPanel(p, index);
}

void ProfileDynamicContentController::Remove(int index) {
    engine::ScrollSnap& list = sss.deref();
    const int count = list.panelCount();
    // An empty list is left alone without a log line, which RemoveFromFront and RemoveFromBack
    // rely on when they pass 0.
    if (count == 0) return;
    if (index < 0 || index >= count) {
        engine::logLine(object().path() + ": no panel " + std::to_string(index) + " to remove");
        return;
    }
    // The last toggle goes, not the one at the removed index: with 4 panels that is child 3. The
    // shift to the right undoes the one made by Add.
    if (engine::Object* indicator = list.pageIndicator.get()) {
        // Gone at once, so the indicator never shows one toggle too many.
        if (engine::Object* t = indicator->child(count - 1)) {
            t->setActive(false);
            t->setParent(nullptr, false);
            world().destroy(*t);
        }
        moveIndicator(toggleWidth / 2);
    }
    list.removePanel(index);
}

void ProfileDynamicContentController::AddToBack() { Add(sss.deref().panelCount()); }

void ProfileDynamicContentController::RemoveFromBack() {
    const int count = sss.deref().panelCount();
    Remove(count > 0 ? count - 1 : 0);
}

bool ProfileDynamicContentController::typedIndex(engine::InputField& field, int& out) const {
    const std::string& s = field.getText();
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // The whole text must be a number: "12a" stops before the end, and a value too large for an
    // int sets the error code. The output may already hold 12 in the first case, so callers use it
    // only on true. A minus sign is accepted here, and Remove does its own range check.
    if (ec != std::errc() || ptr != end || s.empty()) {
        engine::logLine(field.object().path() + ": '" + s + "' is not a panel number");
        return false;
    }
    return true;
}

void ProfileDynamicContentController::AddAtIndex() {
    int i = 0;
    if (typedIndex(addInput.deref(), i)) Add(i);
}

void ProfileDynamicContentController::RemoveAtIndex() {
    int i = 0;
    if (typedIndex(removeInput.deref(), i)) Remove(i);
}

// The list handle and toggle width are not registered because onCreate fills them.
void ProfileDynamicContentController::reflect(engine::Reflect<ProfileDynamicContentController>& r) {
    r.field("panel", &ProfileDynamicContentController::panel)
        .field("toggle", &ProfileDynamicContentController::toggle)
        .field("addInput", &ProfileDynamicContentController::addInput)
        .field("removeInput", &ProfileDynamicContentController::removeInput)
        .method("AddToFront", &ProfileDynamicContentController::AddToFront)
        .method("AddToBack", &ProfileDynamicContentController::AddToBack)
        .method("AddAtIndex", &ProfileDynamicContentController::AddAtIndex)
        .method("Add", &ProfileDynamicContentController::Add)
        .method("AddandPurchase", &ProfileDynamicContentController::AddandPurchase)
        .method("RemoveFromFront", &ProfileDynamicContentController::RemoveFromFront)
        .method("RemoveFromBack", &ProfileDynamicContentController::RemoveFromBack)
        .method("RemoveAtIndex", &ProfileDynamicContentController::RemoveAtIndex)
        .method("Remove", &ProfileDynamicContentController::Remove);
}

VORSILT_REGISTER(ProfileDynamicContentController);

}  // namespace vorsilt
