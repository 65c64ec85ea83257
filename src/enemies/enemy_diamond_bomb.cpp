#include "enemies/enemy_diamond_bomb.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "powerups/power_up_manager.h"
#include "run/keys.h"
#include "run/tags.h"

namespace vorsilt {

void EnemyDiamondBomb::reflect(engine::Reflect<EnemyDiamondBomb>& r) {
    r.field("Diamond", &EnemyDiamondBomb::Diamond).field("numRewards", &EnemyDiamondBomb::numRewards);
}

// Read when made, so a hit in the first physics step already uses the stored odds.
void EnemyDiamondBomb::onCreate() { percentChanceDiamond = store().getInt(keys::powerUpOdds("ExplodingSpinners")); }

void EnemyDiamondBomb::onStart() {
    if (!Diamond) engine::logLine("EnemyDiamondBomb on '" + object().path() + "': no Diamond; it scatters nothing");
}

void EnemyDiamondBomb::onTriggerEnter(engine::Collider& other) {
    if (!other.object().compareTag(tags::PlayerBullets)) return;
    // The drops' own draw: odds of 0 still pay one hit in a hundred.
    if (!PowerUpManager::oddsPay(percentChanceDiamond, random().range(0, PowerUpManager::kOddsDraws))) return;
    const engine::Object* diamond = Diamond.get();
    if (!diamond) return;
    const engine::Vec3 here = object().position();
    for (int i = 0; i < numRewards; ++i) {
        const float u = random().range(-kScatter, kScatter);
        const float v = random().range(-kScatter, kScatter);
        world().instantiate(*diamond, engine::Vec3{here.x + u, here.y + v, 0}, engine::Quat::identity());
    }
}

VORSILT_REGISTER(EnemyDiamondBomb);

}  // namespace vorsilt
