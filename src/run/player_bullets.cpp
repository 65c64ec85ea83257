/*
 * Scales the sprite's own alpha once at creation, so changing the setting later leaves existing
 * bullets as they are.
 */
#include "run/player_bullets.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

void PlayerBullets::onCreate() {
    if (!ComfortSettings::reduceFlashing) return;
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) sprite->color.a *= kSoftOpacity;
}

VORSILT_REGISTER(PlayerBullets);

}  // namespace vorsilt
