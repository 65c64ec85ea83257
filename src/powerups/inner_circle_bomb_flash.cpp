/*
 * Flashes a sprite by running one Timer through the rhythm object from both frame callbacks:
 * onFrame may show the background's contrast colour, onLateFrame may show red. With reduced
 * flashing on, onFrame also glides the colour on each frame. Apart from the flash, onFrame shrinks
 * the object while its parent's health is at or below zero.
 */
#include "powerups/inner_circle_bomb_flash.h"

#include "enemies/enemy_health.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "progression/background_manager.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

void InnerCircleBombFlash::reflect(engine::Reflect<InnerCircleBombFlash>& r) {
    r.field("startSwitch", &InnerCircleBombFlash::startSwitch).field("animationSpeed", &InnerCircleBombFlash::animationSpeed);
}

// False also when there is no parent or the parent carries no EnemyHealth, so such a bomb keeps
// its size.
bool InnerCircleBombFlash::enemyIsDead() const {
    // Looked up by name, so the flash works (without shrinking) in worlds with no enemies.
    static const engine::TypeInfo* healthType = engine::TypeRegistry::instance().find("EnemyHealth");
    engine::Object* parent = object().parent();
    if (!healthType || !parent) return false;
    engine::Component* c = parent->getComponent(*healthType);
    return c && static_cast<const EnemyHealth*>(c)->currentHealth <= 0;
}

void InnerCircleBombFlash::onFrame() {
    const engine::Time& t = time();
    auto* sprite = getComponent<engine::SpriteRenderer>();
    const bool soft = ComfortSettings::reduceFlashing;
    if (rhythm_.frame(Timer, t.deltaTime, t.time, startSwitch) && sprite)
        rhythm_.show(sprite->color, BackgroundManager::GetInvertColor(), soft);
    if (soft && sprite) rhythm_.glide(sprite->color, t.deltaTime);
    if (enemyIsDead()) {
        const engine::Vec3 s = object().localScale();
        // Takes a share of the remaining scale per frame: at speed 1.5 and a frame of 0.02 s that
        // is 3 percent, so the shrinking slows as it nears zero.
        object().setLocalScale(engine::lerp(s, engine::Vec3{0, 0, 0}, t.deltaTime * animationSpeed));
    }
}

void InnerCircleBombFlash::onLateFrame() {
    if (rhythm_.late(Timer, time().time, startSwitch))
        if (auto* sprite = getComponent<engine::SpriteRenderer>())
            rhythm_.show(sprite->color, engine::Color::red(), ComfortSettings::reduceFlashing);
}

VORSILT_REGISTER(InnerCircleBombFlash);

}  // namespace vorsilt
