#include "powerups/power_up_icon_layout_group.h"

#include <vector>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "powerups/power_up_manager.h"
#include "powerups/shield.h"
#include "run/tags.h"

namespace vorsilt {

namespace {
constexpr const char* kWave = "Wave";  // a wave is over at once: it gets no icon
}

void PowerUpIconLayoutGroup::reflect(engine::Reflect<PowerUpIconLayoutGroup>&) {}

std::string PowerUpIconLayoutGroup::countText(int count) { return count > 1 ? "x" + std::to_string(count) : ""; }

void PowerUpIconLayoutGroup::onEnable() {
    // The shield icon shows the rings in place now, not the shields taken.
    std::vector<engine::Object*> rings;
    world().findAllWithTag(tags::Shield, rings);
    const int n = static_cast<int>(rings.size());
    Shield::numShields = n;
    PowerUpManager::numberOfEachPowerup["Shield"] = n;

    for (const auto& [name, count] : PowerUpManager::numberOfEachPowerup) {
        if (name == kWave) continue;
        engine::Object* icon = object().findChild(name);
        if (!icon) {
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
}

VORSILT_REGISTER(PowerUpIconLayoutGroup);

}  // namespace vorsilt
