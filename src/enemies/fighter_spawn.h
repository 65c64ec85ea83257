#pragma once
// Drops single fighters at a random x near the spawner, alternating sides, with an
// interval that shrinks with every fighter.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class FighterSpawn : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> enemyObject;
    float spawnRate = 2;                 // fixed part of the interval, seconds
    float randSpawnRate = 0;             // upper bound of the random extra
    int spawnRateDecrementOnSpawn = 0;
    float minX = -2;
    float maxX = 2;

    float randX = 0;
    engine::Vec2 whereToSpawn;
    float nextSpawn = 0;  // scene time of the next fighter

    // Mirrors the x range to the other side and pulls randX up to 0.5 towards the centre,
    // so consecutive fighters alternate sides. The argument is not used.
    void SwitchSides(float whatSide);

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<FighterSpawn>& r);

private:
    bool reported_ = false;
};

}  // namespace vorsilt
