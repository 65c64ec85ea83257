/*
 * Builds JSON from the live world at the moment of the call and keeps no state of its own.
 * automationState reads the clock, the app and the store, and asks the pointer system's raycast
 * which buttons a press would reach; automationWhere turns one named object into a screen point.
 * Both work in game pixels first and apply toPoints last, so an empty mapper leaves pixels.
 */
#include "platform/automation.h"

#include "platform/camera.h"
#include "platform/render_model.h"
#include "platform/widgets/rect_transform.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pointer.h"

namespace engine {

namespace {

// Starts at o itself and climbs its parents, so a hit on the button and a hit on something below
// it both count. A null o gives false, which drops the button when the raycast finds nothing or
// the world has no pointer system.
bool isWithin(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

nlohmann::json buttons(World& world, const PointMapper& toPoints) {
    nlohmann::json out = nlohmann::json::array();
    const PointerSystem* pointer = world.system<PointerSystem>();
    for (const auto& o : world.scene().objects()) {
        const Button* b = o->getComponent<Button>();
        if (!b || !b->isActiveAndEnabled() || !b->isInteractable()) continue;
        const Vec2 centre = screenCenterOf(*o);
        // Covered by a panel, or off the screen: a finger there would press something else.
        const Object* hit = pointer ? pointer->raycast(centre) : nullptr;
        if (!isWithin(hit, o.get())) continue;
        const Text* label = o->getComponentInChildren<Text>();
        const Vec2 at = toPoints ? toPoints(centre) : centre;
        out.push_back({{"text", label ? label->text : std::string()}, {"x", at.x}, {"y", at.y}});
    }
    return out;
}

nlohmann::json record(const Store& store) {
    nlohmann::json out = nlohmann::json::object();
    for (const StoreEntry& e : store.entries()) {
        switch (e.value.type) {
            case StoreType::Int: out[e.key] = e.value.i; break;
            case StoreType::Float: out[e.key] = e.value.f; break;
            case StoreType::String: out[e.key] = e.value.s; break;
        }
    }
    return out;
}

}  // namespace

nlohmann::json automationState(World& world, const PointMapper& toPoints) {
    return {{"scene", world.scene().name()},
            {"frame", world.time().frameCount},
            {"gameTime", world.time().time},
            {"paused", world.timeScale() == 0 || !world.app().focused},
            {"focused", world.app().focused},
            {"storageKept", world.app().storageKept},
            {"buttons", buttons(world, toPoints)},
            {"record", record(world.store())}};
}

nlohmann::json automationWhere(World& world, std::string_view name, const PointMapper& toPoints) {
    const Object* o = world.find(name);
    if (!o) return nullptr;
    Vec2 at;
    if (o->getComponent<RectTransform>()) {
        at = screenCenterOf(*o);
    } else if (const Camera* cam = Camera::main(world)) {
        // Viewport values are fractions of the view, so the screen size turns them into pixels:
        // 0.5 on a screen 540 wide gives 270.
        const Vec2 v = cam->worldToViewportPoint(o->position());
        at = {v.x * static_cast<float>(world.screen().width), v.y * static_cast<float>(world.screen().height)};
    } else {
        return nullptr;
    }
    if (toPoints) at = toPoints(at);
    return {{"x", at.x}, {"y", at.y}};
}

}  // namespace engine
