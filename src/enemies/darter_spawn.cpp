/*
 * Spawns one enemy whenever the scene time passes nextSpawn. onCreate sets the first deadline,
 * onFrame compares the clock with it, and Spawn sets the following one before it places the copy,
 * so a spawn also happens at most once a frame.
 */
#include "enemies/darter_spawn.h"

#include "enemies/spawn_helpers.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void DarterSpawn::reflect(engine::Reflect<DarterSpawn>& r) {
    r.field("enemyObject", &DarterSpawn::enemyObject)
        .field("randomY", &DarterSpawn::randomY)
        .field("spawnRate", &DarterSpawn::spawnRate)
        .field("randSpawnRate", &DarterSpawn::randSpawnRate)
        .field("timeBeforeFirstSpawn", &DarterSpawn::timeBeforeFirstSpawn)
        .field("spawnDistance", &DarterSpawn::spawnDistance)
        .method("Spawn", &DarterSpawn::Spawn);
}
VORSILT_REGISTER(DarterSpawn);

void DarterSpawn::onCreate() {
    const auto first = static_cast<float>(timeBeforeFirstSpawn);
    // The deadline is in scene time, not time since this spawner was made. With the default rates
    // 2 and 4 and a first delay of 10, it falls between 12 and 14 s.
    nextSpawn = random().range(spawnRate + first, randSpawnRate + first);
}

void DarterSpawn::onFrame() {
    t = static_cast<float>(time().timeSinceLevelLoad);
    if (t > nextSpawn) Spawn();
}

float DarterSpawn::GetSide(float rand) const {
    const float x = object().position().x;
    return rand > 0.5f ? x - spawnDistance : x + spawnDistance;
}

void DarterSpawn::Spawn() {
    const float r = random().range(3.0f, randSpawnRate);
    // The rate drops before it is used: at 20 s with spawnRate 7 and randSpawnRate 6, the fixed
    // part becomes 6, r lies in 3 to 6, and the next darter comes between 29 and 32 s. A rate that
    // starts at 5 or less never changes.
    if (spawnRate > kSpawnRateFloor) spawnRate -= 1;
    nextSpawn = static_cast<float>(time().timeSinceLevelLoad) + spawnRate + r;
    randY = random().range(randomY.x, randomY.y);
    randX = GetSide(random().value());
    whereToSpawn = {randX, randY};
    spawnCopy(*this, enemyObject, {randX, randY, 0}, reported_);
}

}  // namespace vorsilt
