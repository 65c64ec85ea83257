/*
 * Two independent clocks run on scene time: one places a snake and schedules the next, the other
 * shortens the fixed part of the interval. A shorter spawnRate takes effect from the next
 * scheduling and does not move a spawn already pending.
 */
#include "enemies/snake_spawn.h"

#include "enemies/spawn_helpers.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void SnakeSpawn::reflect(engine::Reflect<SnakeSpawn>& r) {
    r.field("enemyObject", &SnakeSpawn::enemyObject)
        .field("randX", &SnakeSpawn::randX)
        .field("spawnRate", &SnakeSpawn::spawnRate)
        .field("randSpawnRate", &SnakeSpawn::randSpawnRate)
        .field("incrementalSpawnIncrease", &SnakeSpawn::incrementalSpawnIncrease);
}
VORSILT_REGISTER(SnakeSpawn);

void SnakeSpawn::onCreate() { nextSpawn = random().range(spawnRate, spawnRate + randSpawnRate); }

void SnakeSpawn::onFrame() {
    const auto now = static_cast<float>(time().timeSinceLevelLoad);
    if (now > nextSpawn) {
        nextSpawn = now + spawnRate + random().range(0.0f, randSpawnRate);
        // The draw replaces the half-width, so later snakes come ever closer to x = 0.
        randX = random().range(-randX, randX);
        // The x is a scene coordinate, not an offset from the spawner; only the height comes from
        // the spawner.
        whereToSpawn = {randX, object().position().y};
        spawnCopy(*this, enemyObject, {whereToSpawn.x, whereToSpawn.y, 0}, reported_);
    }
    if (now > incrementalSpawnIncrease) {
        spawnRate -= 1;
        // The threshold roughly doubles each time: from 20 the speed-ups come at about 20, 40 and
        // 80 seconds.
        incrementalSpawnIncrease = now + incrementalSpawnIncrease;
    }
}

}  // namespace vorsilt
