#pragma once
// Places single darters a fixed distance left or right of the spawner, at a random
// height, with an interval that shrinks to a floor.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class DarterSpawn : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> enemyObject;
    engine::Vec2 randomY;       // range of the spawn height (world y)
    float spawnRate = 2;        // fixed part of the interval; falls by 1 per darter down to 5
    float randSpawnRate = 4;
    int timeBeforeFirstSpawn = 0;
    float spawnDistance = 0;

    float randX = 0;
    float randY = 0;
    engine::Vec2 whereToSpawn;
    float t = 0;  // scene time seen on the last frame
    float nextSpawn = 0;

    // Fixed part of the interval stops shrinking here.
    static constexpr float kSpawnRateFloor = 5;

    void Spawn();
    // The x to spawn at: left of the spawner when rand > 0.5, else right.
    float GetSide(float rand) const;

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<DarterSpawn>& r);

private:
    bool reported_ = false;
};

}  // namespace vorsilt
