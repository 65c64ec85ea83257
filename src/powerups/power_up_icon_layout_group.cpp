/*
 * Each time the row is enabled, brings the icons in line with the shared power-up tally and then
 * lays out the active ones. Shields are counted from the scene first and written back to the
 * tally, so the loop can treat them like the other powers. arrange comes last because it depends
 * on which icons the loop switched on or off.
 */
#include "powerups/power_up_icon_layout_group.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/rect_transform.h"
#include "powerups/power_up_manager.h"
#include "powerups/shield.h"
#include "run/tags.h"

namespace vorsilt {

namespace {
constexpr const char* kWave = "Wave";  // a wave is over at once: it gets no icon
}

void PowerUpIconLayoutGroup::reflect(engine::Reflect<PowerUpIconLayoutGroup>& r) {
    r.field("spacing", &PowerUpIconLayoutGroup::spacing).field("perRow", &PowerUpIconLayoutGroup::perRow);
}

void PowerUpIconLayoutGroup::arrange() {
    // At least one column, so a perRow of 0 cannot cause a division by zero.
    const int columns = std::max(1, perRow);
    int shown = 0;
    for (int i = 0; i < object().childCount(); ++i) shown += object().child(i)->activeSelf() ? 1 : 0;
    int k = 0;
    for (int i = 0; i < object().childCount(); ++i) {
        engine::Object* icon = object().child(i);
        auto* rect = icon->activeSelf() ? icon->getComponent<engine::RectTransform>() : nullptr;
        if (!rect) continue;
        const int row = k / columns, col = k % columns;
        const int inRow = std::min(columns, shown - row * columns);
        // Centres each row on its own count. With 8 icons, 6 per row and a spacing of 80, the
        // first row starts at x = -200; the second holds 2 icons at -40 and 40, with y = -80.
        rect->anchoredPosition = {(col - (inRow - 1) * 0.5f) * spacing, -row * spacing};
        ++k;
    }
}

// Zero and negative counts also give an empty text.
std::string PowerUpIconLayoutGroup::countText(int count) { return count > 1 ? "x" + std::to_string(count) : ""; }

void PowerUpIconLayoutGroup::onEnable() {
    // The shield icon shows the rings in place now, not the shields taken.
    std::vector<engine::Object*> rings;
    world().findAllWithTag(tags::Shield, rings);
    const int n = static_cast<int>(rings.size());
    Shield::numShields = n;
    // Creates the entry if it is missing, so with no rings the loop below sees a 0 and hides the
    // shield icon.
    PowerUpManager::numberOfEachPowerup["Shield"] = n;

    for (const auto& [name, count] : PowerUpManager::numberOfEachPowerup) {
        if (name == kWave) continue;
        engine::Object* icon = object().findChild(name);
        if (!icon) {
            // The insert succeeds only the first time, so each missing name is logged once per
            // component.
            if (reported_.insert(name).second)
                engine::logLine("PowerUpIconLayoutGroup on '" + object().path() + "': no icon child \"" + name + "\"");
            continue;
        }
        if (count <= 0) {
            icon->setActive(false);
            continue;
        }
        icon->setActive(true);
        engine::Object* label = icon->findChild("Text");
        engine::Text* text = label ? label->getComponent<engine::Text>() : nullptr;
        if (text) text->setText(countText(count));
        else if (reported_.insert(name + "/Text").second)
            engine::logLine("PowerUpIconLayoutGroup on '" + object().path() + "': icon \"" + name +
                            "\" has no \"Text\" child with a text; its count is not shown");
    }
    arrange();
}

VORSILT_REGISTER(PowerUpIconLayoutGroup);

}  // namespace vorsilt
