/*
 * Each time the scene clock passes nextSpawn, one frame schedules the next spawn, draws an x
 * offset, passes it through SwitchSides and places a copy of the template. SwitchSides changes
 * both the offset in hand and the range that the following draw will use, so the draw has to come
 * first.
 */
#include "enemies/fighter_spawn.h"

#include <cmath>

#include "enemies/spawn_helpers.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vorsilt {

void FighterSpawn::reflect(engine::Reflect<FighterSpawn>& r) {
    r.field("enemyObject", &FighterSpawn::enemyObject)
        .field("spawnRate", &FighterSpawn::spawnRate)
        .field("randSpawnRate", &FighterSpawn::randSpawnRate)
        .field("spawnRateDecrementOnSpawn", &FighterSpawn::spawnRateDecrementOnSpawn)
        .field("minX", &FighterSpawn::minX)
        .field("maxX", &FighterSpawn::maxX)
        .method("SwitchSides", &FighterSpawn::SwitchSides);
}
VORSILT_REGISTER(FighterSpawn);

void FighterSpawn::onCreate() { nextSpawn = random().range(spawnRate, randSpawnRate); }

void FighterSpawn::SwitchSides(float) {
    const float v = random().value();
    // With a range of 1 to 3 and a draw of 2, the range becomes -1 to -3 and this offset ends
    // between 1.5 and 2. The next draw is then negative and restores 1 to 3.
    if (randX > 0) {
        minX = -minX;
        maxX = -maxX;
        randX -= 0.5f * v;
    } else {
        minX = std::fabs(minX);
        maxX = std::fabs(maxX);
        randX += 0.5f * v;
    }
}

void FighterSpawn::onFrame() {
    const double now = time().timeSinceLevelLoad;
    if (!(now > nextSpawn)) return;
    // Counted from now rather than from the old nextSpawn, so a long frame does not cause a burst
    // of overdue spawns.
    nextSpawn = static_cast<float>(now) + spawnRate + random().range(0.0f, randSpawnRate);
    randX = random().range(minX, maxX);
    SwitchSides(0);
    const engine::Vec3 here = object().position();
    whereToSpawn = {here.x + randX, here.y};
    spawnCopy(*this, enemyObject, {whereToSpawn.x, whereToSpawn.y, 0}, reported_);
    // Shortens the interval even when no template is set and nothing was placed.
    if (spawnRate > 0) spawnRate -= static_cast<float>(spawnRateDecrementOnSpawn);
}

}  // namespace vorsilt
